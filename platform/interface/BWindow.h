// A window: a looper whose thread delivers messages and Draw calls to its views, over an
// in-memory framebuffer that a display backend presents and that can be saved as a PNG.
//
// A new window is hidden and its thread is running. Show() and Hide() nest: a window shows
// when it has been shown as often as it has been hidden, plus once.
#pragma once

#include <string>

#include "app/BLooper.h"
#include "interface/BRect.h"
#include "interface/Framebuffer.h"

class BView;

struct WindowStats {
    uint64 pixelsDrawn;
    uint64 lockAcquisitions;
    uint64 framesPresented;
    uint64 messagesDelivered;
};

class BWindow : public BLooper {
public:
    // `frame` gives the content size: (0, 0, w - 1, h - 1) for w x h pixels.
    BWindow(BRect frame, const char* title);

    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    // Brings the window to the front and gives it the input focus. The display backend acts on it.
    virtual void Activate();
    bool IsActive() const;
    // Detaches and deletes the views in order, ends the thread and deletes the window.
    void Quit() override;

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;

    // The content in window coordinates: (0, 0, w - 1, h - 1).
    BRect Bounds() const;
    BRect Frame() const;
    // Resizes the framebuffer; top views follow their resizing modes.
    void ResizeTo(float width, float height);

    const char* Title() const;
    void SetTitle(const char* title);

    // Locked by the caller. The pixels, for drawing and for reading.
    Framebuffer& Pixels();
    // Copies what changed since the last call into `dest` (resized to the window's size when it
    // differs), holding the lock only for that copy; returns the changed rectangle and counts a
    // presented frame.
    PixelRect PresentInto(Framebuffer& dest);
    // The window's pixels as an 8-bit RGB PNG.
    status_t WriteSnapshot(const char* path);

    WindowStats Stats() const;
    // Drawing calls count what they paint here (the caller holds the lock).
    void CountPixelsDrawn(uint64 count);

protected:
    ~BWindow() override;

private:
    struct State;
    State* fState;
};

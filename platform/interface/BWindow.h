// A window: a looper whose thread delivers messages and Draw calls to its views, over an
// in-memory framebuffer that a display backend presents and that can be saved as a PNG.
//
// A new window is hidden and its thread, named "w>" and the title, is running. Show() and Hide()
// nest: a window shows when it has been shown as often as it has been hidden, plus once.
//
// The framebuffer starts opaque black; pixels no view covers stay as they are. It records the
// few rectangles that changed since the last presentation, so PresentInto copies only those,
// holding the lock for no longer than the copy (the renderer paints a column at a time, so a frame
// copies a narrow band, not the whole picture).
//
// The drawing pace: a window can be given a sweep time, and a thread that draws into it is then
// held to it. Every drawing call (StrokeLine, FillRect, DrawString), whatever it paints, costs
// the drawing thread the sweep time divided by the area in pixels of the view it draws into, so a
// picture painted one call a pixel takes the sweep time to cross its view, whatever the view's
// size: a small preview sweeps at the same speed as a full-screen view. The thread pays after
// its outermost Unlock, holding no window lock, so others get the lock while it waits; the
// window's own thread is charged but never waits. Waits come in slices of a thirtieth of a second,
// a stall is not made up by a burst, a single wait lasts at most 45 ms, and a thread killed while
// it waits ends at once. A new window is unpaced.
//
// Stats() counters are plain stores made under the lock and may be read from any thread:
// pixelsDrawn counts the pixels that drawing calls (StrokeLine, FillRect, DrawString) painted,
// not the backgrounds the window paints itself; framesPresented counts PresentInto calls.
#pragma once

#include "app/BLooper.h"
#include "interface/BRect.h"
#include "interface/Framebuffer.h"

#include <functional>
#include <string>
#include <vector>

class BView;
struct WindowState;

struct WindowStats {
    uint64 pixelsDrawn;
    uint64 lockAcquisitions;
    uint64 framesPresented;
    uint64 messagesDelivered;
};

class BWindow : public BLooper {
public:
    // `frame` gives the content size: (0, 0, w - 1, h - 1) for w x h pixels. Its left top is
    // the window's place on the screen, kept for Frame().
    BWindow(BRect frame, const char* title);

    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    // Records that the window wants to be in front with the input focus; the display backend acts
    // on it (TakeActivationRequest). Callable from any thread, without the lock.
    virtual void Activate();
    // True from Activate() until the window is hidden.
    bool IsActive() const;
    // For the display backend: whether Activate() was called since the last time it asked.
    bool TakeActivationRequest();
    // Detaches and deletes the top views in order (each view's subtree is detached, then the view
    // is deleted, which deletes its children), ends the thread and deletes the window.
    void Quit() override;

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;

    // The content in window coordinates: (0, 0, w - 1, h - 1).
    BRect Bounds() const;
    BRect Frame() const;
    // Resizes the framebuffer to (width + 1) x (height + 1) pixels, as Bounds() counts (sizes
    // round to whole pixels; negative ones give an empty window); top views follow their resizing
    // modes, and what the new size uncovers is redrawn.
    void ResizeTo(float width, float height);

    const char* Title() const;
    void SetTitle(const char* title);

    // The sweep time of the drawing pace, in microseconds; kUnpaced (0) lets threads draw as fast
    // as they can. Takes the lock; negative values count as unpaced.
    static constexpr bigtime_t kUnpaced = 0;
    void SetDrawingPace(bigtime_t sweepTime);
    bigtime_t DrawingPace() const;

    // A descriptor that is readable from the moment the framebuffer's record of changes stops
    // being empty (a pixel drawn, a resize) until a presentation takes it, so that a display can
    // sleep until there is something to show; -1 where the system gives none. ChangesPending()
    // says the same from any thread without a system call. The window owns the descriptor.
    //
    // A thread that draws at its pace on a steady beat makes a step of the picture between two
    // waits; its changes make the descriptor readable when it is about to wait, not at their first
    // pixel, so that a display wakes once a step. ChangesMade() is true from the first change on.
    // A thread that stops drawing between two waits leaves its last changes unannounced: a display
    // looks at ChangesMade() up to kChangesLateBy after its last frame.
    int ChangesFd() const;
    bool ChangesPending() const;
    bool ChangesMade() const;
    static constexpr bigtime_t kChangesLateBy = 100000;

    // Locked by the caller. The pixels, for drawing and for reading.
    Framebuffer& Pixels();
    // Copies what changed since the last call into `dest` (everything, after resizing it, when
    // its size differs), holding the lock only for that copy; returns the changed rectangle,
    // records it as changed in `dest` too, and counts a presented frame. A display presents into
    // the same `dest` every time, so that it accumulates the whole picture.
    PixelRect PresentInto(Framebuffer& dest);
    // The same, leaving in *rects the rectangles that changed (none overlapping another; the whole
    // window after a resize), and copying only those.
    PixelRect PresentInto(Framebuffer& dest, std::vector<PixelRect>* rects);
    // For a display that copies straight to the screen: calls `show` with the framebuffer and the
    // rectangles that changed since the last presentation (none overlapping another; possibly
    // none), holding the lock until it returns, and counts a presented frame. `show` copies what
    // it needs and nothing else: the drawing thread waits meanwhile. False (and no call) while
    // the window is closing.
    bool PresentThrough(
        const std::function<void(const Framebuffer& pixels, std::vector<PixelRect>& rects)>& show);
    // The window's pixels as an 8-bit RGB PNG, written atomically (temporary file, then rename).
    // The lock is held only to copy the pixels.
    status_t WriteSnapshot(const char* path);
    // The same, with a one-line reason in *error on failure.
    status_t WriteSnapshot(const char* path, std::string* error);

    WindowStats Stats() const;

protected:
    ~BWindow() override;
    std::string ThreadName() const override;
    void Dismantle() override;

private:
    // The view tree (internal to the platform) keeps the state.
    friend class ViewTree;
    WindowState* fState;
};

// A rectangle of a window that draws and receives messages.
//
// Coordinates: Frame() is in the parent's coordinates (the window's for a top view), Bounds() in
// the view's own, moved by ScrollTo. Edges are inclusive.
//
// Threads: Window() may be read from any thread at any time without the lock. Every operation
// that changes a view tree that is in a window takes the window lock itself (it is recursive), so
// callers may hold it or not. Drawing calls are made with the window locked; drawing in a view
// that is in no window does nothing.
//
// Defaults of a new view: view colour white (255, 255, 255, 255), high colour black
// (0, 0, 0, 255), low colour white, the default BFont.
//
// Drawing copies colours into the framebuffer, alpha included; nothing is blended. All drawing is
// translated by the scroll position and clipped to the view's visible part (its bounds, its
// parents' and the window's).
#pragma once

#include <atomic>
#include <vector>

#include "app/BHandler.h"
#include "interface/BFont.h"
#include "interface/BRect.h"
#include "interface/GraphicsDefs.h"
#include "interface/InterfaceDefs.h"

class BWindow;

struct escapement_delta {
    float nonspace;
    float space;
};

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Deletes the children first. A view still in a window is removed from it first.
    virtual ~BView();

    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    virtual void Draw(BRect updateRect);
    virtual void FrameResized(float newWidth, float newHeight);
    void MessageReceived(BMessage* message) override;

    // Hands `child` to this view's tree; attaching runs AttachedToWindow() on it and its children
    // when this view is in a window. `before` may be null (append).
    void AddChild(BView* child, BView* before = nullptr);
    // Detaches (DetachedFromWindow) and removes; the caller owns the child again.
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    BView* Parent() const;
    BWindow* Window() const;
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;

    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    virtual void SetResizingMode(uint32 mode);
    uint32 ResizingMode() const;
    virtual void SetFlags(uint32 flags);
    uint32 Flags() const;
    // Moves the coordinate system so that `where` is at the view's left top, then redraws the
    // view: background in the view colour, then Draw().
    virtual void ScrollTo(BPoint where);
    void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }

    virtual void SetViewColor(rgb_color color);
    rgb_color ViewColor() const;
    virtual void SetHighColor(rgb_color color);
    rgb_color HighColor() const;
    virtual void SetLowColor(rgb_color color);
    rgb_color LowColor() const;

    virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    float StringWidth(const char* string) const;

    // A single point paints exactly one pixel.
    void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
    void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
    // The baseline is at where.y; the text starts at where.x.
    void DrawString(const char* string, BPoint where, escapement_delta* delta = nullptr);

    // Asks the window's thread to redraw the view (background, then Draw).
    void Invalidate();
    void Invalidate(BRect rect);

    // Internal to the platform: the window sets these as the view joins or leaves it.
    struct Internal;

private:
    friend struct Internal;
    friend class BWindow;
    struct State;
    State* fState;
    std::atomic<BWindow*> fWindow{nullptr};
};

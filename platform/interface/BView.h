// A rectangle of a window that draws and receives messages.
//
// Coordinates: Frame() is in the parent's coordinates (the window's for a top view), Bounds() in
// the view's own, moved by ScrollTo. Edges are inclusive.
//
// Pixels: a pixel's centre is at integer coordinates, and a coordinate belongs to the nearest
// pixel, halves rounding up (floor(v + 0.5)). So a view whose frame runs from 0 to 639 covers
// pixels 0 ... 639, one from 10.5 to 20.4 covers 11 ... 20, and StrokeLine(p, p) paints the
// pixel nearest p. FillRect fills the pixels from its rounded left top to its rounded right
// bottom, both included. A line paints one pixel per column (per row when it is steeper than
// 45 degrees) between its rounded end points: the one nearest the exact line, halves rounding
// toward larger coordinates.
//
// Threads: Window() may be read from any thread at any time without the lock. Every operation
// that changes a view tree that is in a window takes the window lock itself (it is recursive), so
// callers may hold it or not: AddChild, RemoveChild, RemoveSelf, MoveTo/By, ResizeTo/By,
// ScrollTo, SetViewColor, SetResizingMode, SetFlags, SetFont. Drawing calls and the colour setters
// are made with the window locked, as the window's own thread does in Draw(). The single-pixel
// StrokeLine takes no lock of its own, so a thread that draws outside Draw() must hold it, as the
// renderer does; the other drawing calls lock for themselves when the caller does not. Drawing
// in a view that is in no window does nothing.
//
// Drawing of views: a view that joins a window is drawn at once, in the thread that adds it and
// under the lock: its background in the view colour, then Draw(), then its children the same way
// (parents first). ScrollTo, moving and resizing redraw what they change in the same way;
// resizing redraws only what the new size uncovers unless the view has B_FULL_UPDATE_ON_RESIZE.
// Invalidate() instead asks the window's thread. Changing a colour redraws nothing.
// Siblings are not clipped against each other: later siblings draw over earlier ones.
//
// Defaults of a new view: view colour white (255, 255, 255, 255), high colour black
// (0, 0, 0, 255), low colour white, the default BFont.
//
// Drawing copies colours into the framebuffer, alpha included; nothing is blended, except the
// edges of text: DrawString blends the high colour over what is there by the glyphs' coverage
// (full coverage copies it). All drawing is translated by the scroll position and clipped to the
// view's visible part (its bounds, its parents' and the window's).
#pragma once

#include "app/BHandler.h"
#include "interface/BFont.h"
#include "interface/BRect.h"
#include "interface/GraphicsDefs.h"
#include "interface/InterfaceDefs.h"

#include <atomic>
#include <vector>

class BWindow;
struct ViewState;

struct escapement_delta {
    float nonspace;
    float space;
};

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Deletes the children first. A view still in a window is removed from it first (its own
    // DetachedFromWindow() is then the base's, since the derived part is already gone: remove a
    // view before deleting it when its hook matters).
    virtual ~BView();

    // Attaching calls AttachedToWindow() on the view, then on its children (parents first);
    // detaching calls DetachedFromWindow() in the same order, while Window() is still set.
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    virtual void Draw(BRect updateRect);
    // Called whenever ResizeTo (or a parent's resize through the resizing mode) changes the size.
    virtual void FrameResized(float newWidth, float newHeight);
    void MessageReceived(BMessage* message) override;

    // Hands `child` to this view's tree; attaching runs AttachedToWindow() on it and its children
    // when this view is in a window. `before` may be null (append). A null child, one that
    // already has a parent, this view itself or one of its ancestors is refused (nothing
    // changes, the caller keeps it).
    void AddChild(BView* child, BView* before = nullptr);
    // Detaches (DetachedFromWindow) and removes; the caller owns the child again.
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    // The parent view; null for a top view of a window and for a view without a parent.
    BView* Parent() const;
    BWindow* Window() const { return fWindow.load(std::memory_order_acquire); }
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
    // The baseline is at where.y; the text starts at where.x. The text's first column is the
    // pixel where.x falls in, and its baseline runs along the bottom of the pixel row where.y
    // falls in (an "x" stands on that row). With `delta`, each character advances by its width
    // plus delta->space (spaces) or delta->nonspace (others).
    void DrawString(const char* string, BPoint where, escapement_delta* delta = nullptr);

    // Asks the window's thread to redraw the view (background, then Draw). Callable from any
    // thread; the request is dropped if the view has left the window by then.
    void Invalidate();
    void Invalidate(BRect rect);

private:
    // The view tree (internal to the platform) keeps the state and sets Window() as the view
    // joins or leaves a window.
    friend class ViewTree;
    ViewState* fState;
    std::atomic<BWindow*> fWindow { nullptr };
};

// Internal to the platform: how views join and leave windows, how their drawing cache is kept,
// and how changes of geometry are redrawn.
#pragma once

#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/Framebuffer.h"
#include "interface/ViewState.h"
#include "interface/WindowState.h"
#include "interface/DrawingPace.h"

#include <functional>
#include <vector>

struct BView::Internal {
    static State& Of(const BView* view) { return *view->fState; }
    static BWindow::State& Of(const BWindow* window) { return *window->fState; }

    // The invisible view that holds a window's top views.
    static BView* MakeRoot(BWindow* window, BRect bounds);

    // Makes every view recompute its drawing cache before it next draws. Locked.
    static void Bump(BWindow* window) { window->fState->generation++; }
    // Brings the view's drawing cache up to date with the window's generation. Locked.
    static void Refresh(BView* view, BWindow::State& window)
    {
        if (view->fState->cacheGeneration != window.generation)
            Recompute(view, window);
    }
    static void Recompute(BView* view, BWindow::State& window);

    // Sets Window() on the subtree and registers it with the window, then runs the
    // AttachedToWindow() hooks, parents first. Locked.
    static void Attach(BView* view, BWindow* window);
    // Runs the DetachedFromWindow() hooks, parents first, then clears Window() on the subtree and
    // unregisters it. Locked.
    static void Detach(BView* view);

    // Repaints `area` (window pixels) of the view and its descendants: backgrounds, then Draw(),
    // parents first, each clipped to the area. The root paints nothing of its own. Locked.
    static void Redraw(BView* view, const PixelRect& area);
    // The whole visible part of the view.
    static void RedrawVisible(BView* view);
    // The part of `rect` (the view's coordinates) that is visible.
    static void RedrawRect(BView* view, BRect rect);

    // Runs `change`, which moves or resizes views under `subject` and lists the views whose size
    // changed, then calls their FrameResized() and redraws what the change uncovered or moved.
    // Takes no lock itself.
    static void ChangeGeometry(
        BView* subject, const std::function<void(std::vector<BView*>* resized)>& change);
    // StrokeLine's single pixel, with the drawing cache up to date: the pixel nearest `point`
    // (floor of the point plus the biased offset) when the clip holds it. A NaN fails every
    // compare; a value inside the clip is not negative, so truncation is the floor.
    static void PaintPoint(State& s, BWindow::State& window, BPoint point, pattern p)
    {
        DrawingPace::Charge(s.paceCost);
        const float x = point.x + s.offsetX;
        const float y = point.y + s.offsetY;
        if (x >= s.clipX0 && x < s.clipX1 && y >= s.clipY0 && y < s.clipY1) {
            window.framebuffer.SetPixel(
                int32(x), int32(y), p == B_SOLID_HIGH ? s.highColor : s.lowColor);
            window.CountPixels(1);
        }
    }
    // The same after bringing the cache up to date. Out of line, like StrokeSegment, so that
    // StrokeLine's fast path needs no stack frame.
    [[gnu::noinline]] static void StrokeStalePoint(
        BView* view, BWindow::State& window, BPoint point, pattern p);
    // Any other line, or no window.
    [[gnu::noinline]] static void StrokeSegment(
        BView* view, BWindow* window, BPoint start, BPoint end, pattern p);

    // Gives a view a new frame; when its size changes, its children follow their resizing modes.
    static void SetFrame(BView* view, BRect frame, std::vector<BView*>* resized);
    // Where an edge rule puts a child's frame after its parent grew by (dw, dh).
    static BRect FollowParent(BRect frame, uint32 mode, float dw, float dh);

private:
    // Where a view was or is, for comparing before and after a change of geometry.
    struct Placement {
        BView* view;
        PixelRect visible;
        float offsetX, offsetY, width, height;
        size_t end; // one past the last of its subtree, in pre-order
    };
    using Plan = std::vector<std::pair<BView*, PixelRect>>;

    static void DrawSubtree(BView* view, BWindow::State& window);
    static void Snapshot(BView* view, BWindow::State& window, std::vector<Placement>* out);
    static size_t PlanRedraw(const std::vector<Placement>& before,
        const std::vector<Placement>& after, size_t i, const std::vector<PixelRect>& covered,
        Plan* plan);
};

// Holds the lock of the window a view is in, if any, for an operation that changes the tree. The
// view may change windows meanwhile (another thread removes it), so the window is checked again
// once locked.
class ViewTreeLocker {
public:
    explicit ViewTreeLocker(const BView* view);
    ~ViewTreeLocker();
    ViewTreeLocker(const ViewTreeLocker&) = delete;
    ViewTreeLocker& operator=(const ViewTreeLocker&) = delete;

    // The window, locked; null when the view is in none.
    BWindow* Window() const { return fWindow; }
    // The view was in a window that would not lock (it is quitting): leave it alone.
    bool Failed() const { return fFailed; }

private:
    BWindow* fWindow = nullptr;
    bool fFailed = false;
};

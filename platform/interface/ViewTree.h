// Internal to the platform: a window's tree of views, which both the views and the window change.
// How views join and leave windows, how their drawing cache is kept, how changes of geometry are
// redrawn, and redraws asked of the window's thread. Neither BView nor BWindow owns it: both call
// it, it reaches into both (their states), and it calls back only the views' virtual hooks.
#pragma once

#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/PixelRect.h"
#include "interface/ViewState.h"
#include "interface/WindowState.h"

#include <functional>
#include <vector>

class ViewTree {
public:
    static ViewState& Of(const BView* view) { return *view->fState; }
    static WindowState& Of(const BWindow* window) { return *window->fState; }

    // The invisible view that holds a window's top views.
    static BView* MakeRoot(BWindow* window, BRect bounds);

    // Makes every view recompute its drawing cache before it next draws. Locked.
    static void Bump(BWindow* window) { window->fState->generation++; }
    // Brings the view's drawing cache up to date with the window's generation. Locked.
    static void Refresh(BView* view, WindowState& window)
    {
        if (view->fState->cacheGeneration != window.generation)
            Recompute(view, window);
    }
    static void Recompute(BView* view, WindowState& window);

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
    // Queues RedrawRect(view, rect) for the window's thread, dropped if the view has left the
    // window by then. Any thread, without the lock.
    static void PostRedraw(BView* view, BWindow* window, BRect rect);

    // Runs `change`, which moves or resizes views under `subject` and lists the views whose size
    // changed, then calls their FrameResized() and redraws what the change uncovered or moved.
    // Takes no lock itself.
    static void ChangeGeometry(
        BView* subject, const std::function<void(std::vector<BView*>* resized)>& change);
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

    static void DrawSubtree(BView* view, WindowState& window);
    static void Snapshot(BView* view, WindowState& window, std::vector<Placement>* out);
    static size_t PlanRedraw(const std::vector<Placement>& before,
        const std::vector<Placement>& after, size_t i, const std::vector<PixelRect>& covered,
        Plan* plan);
};

#include "interface/ViewTree.h"

#include "interface/DrawingPace.h"
#include "interface/PixelFloor.h"

#include <algorithm>

namespace {

// What lies in `a` but not in `b`: up to four rectangles.
std::vector<PixelRect> subtract(const PixelRect& a, const PixelRect& b)
{
    std::vector<PixelRect> parts;
    if (a.IsEmpty())
        return parts;
    const PixelRect i = a & b;
    if (i.IsEmpty()) {
        parts.push_back(a);
        return parts;
    }
    const PixelRect candidates[] = {
        { a.x0, a.y0, a.x1, i.y0 }, // above
        { a.x0, i.y1, a.x1, a.y1 }, // below
        { a.x0, i.y0, i.x0, i.y1 }, // left
        { i.x1, i.y0, a.x1, i.y1 }, // right
    };
    for (const PixelRect& r : candidates)
        if (!r.IsEmpty())
            parts.push_back(r);
    return parts;
}

// What of `areas` lies outside every rectangle of `covered`.
std::vector<PixelRect> subtract_all(
    std::vector<PixelRect> areas, const std::vector<PixelRect>& covered)
{
    for (const PixelRect& c : covered) {
        std::vector<PixelRect> rest;
        for (const PixelRect& a : areas)
            for (const PixelRect& part : subtract(a, c))
                rest.push_back(part);
        areas.swap(rest);
    }
    return areas;
}

// One edge of a child: how far it moves when the parent's far edge moves by `d`.
float follow(uint32 rule, uint32 farRule, float d)
{
    if (rule == farRule)
        return d;
    if (rule == 5)
        return d / 2;
    return 0; // the near edge, or no rule: the edge stays where it is
}

} // namespace

BView* ViewTree::MakeRoot(BWindow* window, BRect bounds)
{
    BView* root = new BView(bounds, "", B_FOLLOW_ALL_SIDES, 0);
    root->fState->isRoot = true;
    root->fWindow.store(window, std::memory_order_release);
    window->AddHandler(root);
    return root;
}

void ViewTree::Recompute(BView* view, WindowState& window)
{
    ViewState& s = *view->fState;
    if (s.isRoot || !s.parent) {
        s.offsetX = 0.5f - s.origin.x;
        s.offsetY = 0.5f - s.origin.y;
        s.placed = window.framebuffer.Rect();
        s.visible = s.placed;
    } else {
        Refresh(s.parent, window);
        const ViewState& p = *s.parent->fState;
        s.placed = PixelRect { pixel_floor(s.frame.left + p.offsetX),
            pixel_floor(s.frame.top + p.offsetY), pixel_floor(s.frame.right + p.offsetX) + 1,
            pixel_floor(s.frame.bottom + p.offsetY) + 1 };
        s.visible = s.placed & p.visible;
        if (s.visible.IsEmpty())
            s.visible = PixelRect {};
        s.offsetX = p.offsetX + s.frame.left - s.origin.x;
        s.offsetY = p.offsetY + s.frame.top - s.origin.y;
    }
    s.clip = s.visible & window.updateArea;
    if (s.clip.IsEmpty())
        s.clip = PixelRect {};
    s.clipX0 = float(s.clip.x0);
    s.clipY0 = float(s.clip.y0);
    s.clipX1 = float(s.clip.x1);
    s.clipY1 = float(s.clip.y1);
    s.paceCost = DrawingPace::CostOfCall(window.drawingPace, s.placed);
    s.cacheGeneration = window.generation;
}

namespace {

void collect(BView* view, std::vector<BView*>* out)
{
    out->push_back(view);
    for (int32 i = 0; i < view->CountChildren(); i++)
        collect(view->ChildAt(i), out);
}

} // namespace

void ViewTree::Attach(BView* view, BWindow* window)
{
    std::vector<BView*> subtree;
    collect(view, &subtree);
    for (BView* v : subtree) {
        v->fWindow.store(window, std::memory_order_release);
        window->AddHandler(v);
    }
    window->fState->treeVersion++;
    Bump(window);
    for (BView* v : subtree)
        if (v->Window() == window)
            v->AttachedToWindow();
}

void ViewTree::Detach(BView* view)
{
    BWindow* window = view->Window();
    if (!window)
        return;
    std::vector<BView*> subtree;
    collect(view, &subtree);
    for (BView* v : subtree)
        if (v->Window() == window)
            v->DetachedFromWindow();
    for (BView* v : subtree) {
        window->RemoveHandler(v);
        v->fWindow.store(nullptr, std::memory_order_release);
    }
    window->fState->treeVersion++;
    Bump(window);
}

void ViewTree::DrawSubtree(BView* view, WindowState& window)
{
    Refresh(view, window);
    ViewState& s = *view->fState;
    if (s.clip.IsEmpty())
        return;
    if (!s.isRoot) {
        window.framebuffer.Fill(s.clip, s.viewColor);
        // The centres of the clip's edge pixels, in the view's coordinates.
        const BRect update(float(s.clip.x0) + 0.5f - s.offsetX, float(s.clip.y0) + 0.5f - s.offsetY,
            float(s.clip.x1 - 1) + 0.5f - s.offsetX, float(s.clip.y1 - 1) + 0.5f - s.offsetY);
        view->Draw(update);
    }
    // By index: a Draw() may add or remove children.
    for (size_t i = 0; i < s.children.size(); i++)
        DrawSubtree(s.children[i], window);
}

void ViewTree::Redraw(BView* view, const PixelRect& area)
{
    BWindow* window = view->Window();
    if (!window)
        return;
    WindowState& w = *window->fState;
    if (w.dismantling)
        return;
    const PixelRect a = area & w.framebuffer.Rect();
    if (a.IsEmpty())
        return;
    const PixelRect saved = w.updateArea;
    w.updateArea = a;
    Bump(window);
    DrawSubtree(view, w);
    w.updateArea = saved;
    Bump(window);
}

void ViewTree::RedrawVisible(BView* view)
{
    BWindow* window = view->Window();
    if (!window)
        return;
    Refresh(view, *window->fState);
    Redraw(view, view->fState->visible);
}

void ViewTree::RedrawRect(BView* view, BRect rect)
{
    BWindow* window = view->Window();
    if (!window || !rect.IsValid())
        return;
    Refresh(view, *window->fState);
    const ViewState& s = *view->fState;
    const PixelRect area { pixel_floor(rect.left + s.offsetX), pixel_floor(rect.top + s.offsetY),
        pixel_floor(rect.right + s.offsetX) + 1, pixel_floor(rect.bottom + s.offsetY) + 1 };
    Redraw(view, area & s.visible);
}

BRect ViewTree::FollowParent(BRect frame, uint32 mode, float dw, float dh)
{
    // Nibbles from the high one down: left, top, right, bottom. Horizontal edges follow the
    // parent's left (1), right (3) or centre (5); vertical ones its top (2), bottom (4) or
    // centre (5). A rule of the other axis, or none, keeps the edge where it is.
    frame.left += follow((mode >> 12) & 0xf, 3, dw);
    frame.top += follow((mode >> 8) & 0xf, 4, dh);
    frame.right += follow((mode >> 4) & 0xf, 3, dw);
    frame.bottom += follow(mode & 0xf, 4, dh);
    return frame;
}

void ViewTree::SetFrame(BView* view, BRect frame, std::vector<BView*>* resized)
{
    ViewState& s = *view->fState;
    const float dw = frame.Width() - s.frame.Width();
    const float dh = frame.Height() - s.frame.Height();
    s.frame = frame;
    if (dw == 0 && dh == 0)
        return;
    if (resized)
        resized->push_back(view);
    for (BView* child : s.children) {
        const ViewState& c = *child->fState;
        SetFrame(child, FollowParent(c.frame, c.resizingMode, dw, dh), resized);
    }
}

void ViewTree::Snapshot(BView* view, WindowState& window, std::vector<Placement>* out)
{
    const size_t index = out->size();
    Refresh(view, window);
    const ViewState& s = *view->fState;
    out->push_back(
        Placement { view, s.visible, s.offsetX, s.offsetY, s.frame.Width(), s.frame.Height(), 0 });
    for (BView* child : s.children)
        Snapshot(child, window, out);
    (*out)[index].end = out->size();
}

// Decides what to repaint after a change of geometry. A view that moved on the framebuffer (or
// changed size and wants full updates) is repainted whole; one that only changed size repaints
// what it newly shows; in both cases its parent repaints what the view no longer covers. What an
// ancestor repaints already includes its descendants there (`covered`), so nothing is painted
// twice.
size_t ViewTree::PlanRedraw(const std::vector<Placement>& before,
    const std::vector<Placement>& after, size_t i, const std::vector<PixelRect>& covered,
    Plan* plan)
{
    const Placement& b = before[i];
    const Placement& a = after[i];
    BView* view = a.view;
    const ViewState& s = *view->fState;
    const bool moved = b.offsetX != a.offsetX || b.offsetY != a.offsetY;
    const bool resized = b.width != a.width || b.height != a.height;
    const bool whole = !s.isRoot && (moved || (resized && (s.flags & B_FULL_UPDATE_ON_RESIZE)));

    if (s.parent)
        for (const PixelRect& r : subtract_all(subtract(b.visible, a.visible), covered))
            plan->emplace_back(s.parent, r);
    const std::vector<PixelRect> shown = subtract_all(
        whole ? std::vector<PixelRect> { a.visible } : subtract(a.visible, b.visible), covered);
    for (const PixelRect& r : shown)
        plan->emplace_back(view, r);
    if (whole)
        return a.end;

    std::vector<PixelRect> inner = covered;
    inner.insert(inner.end(), shown.begin(), shown.end());
    size_t j = i + 1;
    while (j < a.end)
        j = PlanRedraw(before, after, j, inner, plan);
    return a.end;
}

void ViewTree::ChangeGeometry(
    BView* subject, const std::function<void(std::vector<BView*>* resized)>& change)
{
    std::vector<BView*> resized;
    BWindow* window = subject->Window();
    if (!window) {
        change(&resized);
        for (BView* v : resized)
            v->FrameResized(v->fState->frame.Width(), v->fState->frame.Height());
        return;
    }
    WindowState& w = *window->fState;
    std::vector<Placement> before;
    Snapshot(subject, w, &before);
    change(&resized);
    Bump(window);
    std::vector<Placement> after;
    Snapshot(subject, w, &after);
    Plan plan;
    if (before.size() == after.size())
        PlanRedraw(before, after, 0, {}, &plan);

    const uint64 version = w.treeVersion;
    for (BView* v : resized)
        if (v->Window() == window)
            v->FrameResized(v->fState->frame.Width(), v->fState->frame.Height());
    if (w.treeVersion != version) {
        // A hook changed the tree, so the views of the plan may be gone: repaint the same area
        // from the top instead.
        PixelRect area;
        for (const auto& step : plan)
            area = area | step.second;
        Redraw(w.root, area);
        return;
    }
    for (const auto& step : plan)
        Redraw(step.first, step.second);
}

void ViewTree::PostRedraw(BView* view, BWindow* window, BRect rect)
{
    window->PostTask(
        view, [rect](BHandler* target) { RedrawRect(static_cast<BView*>(target), rect); });
}

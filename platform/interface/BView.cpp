#include "interface/BView.h"

#include "interface/FontFace.h"
#include "interface/PixelFloor.h"
#include "interface/ViewPainter.h"
#include "interface/ViewTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// floor(n / d) for d > 0.
int64 floor_div(int64 n, int64 d)
{
    // Division truncates toward zero, so an inexact negative quotient comes out one too high: -1 /
    // 2 gives 0, corrected to -1.
    int64 q = n / d;
    if ((n % d != 0) && (n < 0))
        q--;
    return q;
}

// StrokeLine's single pixel after bringing the cache up to date. Out of line, like
// stroke_segment, so that StrokeLine's fast path needs no stack frame.
[[gnu::noinline]] void stroke_stale_point(BView* view, WindowState& window, BPoint point, pattern p)
{
    ViewTree::Recompute(view, window);
    ViewPainter::PaintPoint(ViewTree::Of(view), window, point, p);
}

// Any other line, or no window.
[[gnu::noinline]] void stroke_segment(BView* view, BPoint start, BPoint end, pattern p)
{
    // NaN and infinity have no pixel to be converted to, so such a line paints nothing.
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x)
        || !std::isfinite(end.y))
        return;
    ViewPainter painter(view);
    if (!painter)
        return;
    const ViewState& s = painter.View();
    const rgb_color color = p == B_SOLID_HIGH ? s.highColor : s.lowColor;
    const PixelRect clip = painter.Clip();
    // The offsets lead from view to window coordinates and already include the half that makes
    // flooring choose the nearest pixel.
    const int64 x0 = pixel_floor(start.x + s.offsetX), y0 = pixel_floor(start.y + s.offsetY);
    const int64 x1 = pixel_floor(end.x + s.offsetX), y1 = pixel_floor(end.y + s.offsetY);
    const int64 dx = x1 - x0, dy = y1 - y0;
    if (std::llabs(dx) >= std::llabs(dy)) {
        // One pixel per column: the nearest to the line, halves toward larger y. Only the columns
        // inside the clip are walked, so a line of any length costs at most the window's width.
        const int64 ax = std::min(x0, x1), bx = std::max(x0, x1);
        // The walk starts at the left end whichever way the line was given, with dy's sign flipped
        // to match, so both directions paint the same pixels.
        const int64 sx = x0 <= x1 ? x0 : x1, sy = x0 <= x1 ? y0 : y1;
        const int64 ddx = bx - ax, ddy = x0 <= x1 ? dy : -dy;
        for (int64 x = std::max<int64>(ax, clip.x0); x <= std::min<int64>(bx, clip.x1 - 1); x++) {
            // This is floor(exact y + 1/2) in integers. From (0, 0) to (4, 2), x = 1 gives
            // floor((2 * 1 * 2 + 4) / 8) = 1, the exact 0.5 rounded up. ddx is 0 only when both
            // ends share one pixel, and dividing by it must be avoided.
            const int64 y = ddx == 0 ? sy : sy + floor_div(2 * (x - sx) * ddy + ddx, 2 * ddx);
            painter.Plot(x, y, color);
        }
    } else {
        const int64 ay = std::min(y0, y1), by = std::max(y0, y1);
        const int64 sy = y0 <= y1 ? y0 : y1, sx = y0 <= y1 ? x0 : x1;
        const int64 ddy = by - ay, ddx = y0 <= y1 ? dx : -dx;
        for (int64 y = std::max<int64>(ay, clip.y0); y <= std::min<int64>(by, clip.y1 - 1); y++) {
            // The same formula with the axes swapped. ddy is at least 1 here, because this branch
            // needs |dy| > |dx|, so no zero check is needed.
            const int64 x = sx + floor_div(2 * (y - sy) * ddx + ddy, 2 * ddy);
            painter.Plot(x, y, color);
        }
    }
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , fState(new ViewState(frame, resizingMode, flags))
{ }

BView::~BView()
{
    if (fState->parent)
        RemoveSelf();
    // Children go first, in order; each is already out of any window.
    std::vector<BView*> children;
    // The list is emptied and each parent link cleared before the delete, so a child's destructor
    // does not call RemoveSelf() on a parent that is itself being destroyed.
    children.swap(fState->children);
    for (BView* child : children) {
        child->fState->parent = nullptr;
        delete child;
    }
    delete fState;
}

void BView::AttachedToWindow() { }

void BView::DetachedFromWindow() { }

void BView::Draw(BRect) { }

void BView::FrameResized(float, float) { }

void BView::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

void BView::AddChild(BView* child, BView* before)
{
    if (!child || child == this || child->fState->parent || child->fState->isRoot
        || child->Window())
        return;
    // Adopting an ancestor would close the tree into a loop, and walks up the parents like this
    // one would not end.
    for (BView* v = this; v; v = v->fState->parent)
        if (v == child)
            return;
    ViewWindowLocker lock(this);
    // Another thread may have given the child a parent while this one waited for the lock.
    if (lock.Failed() || child->fState->parent)
        return;
    auto& children = fState->children;
    // If `before` is not among the children, find returns end() and the child is appended.
    auto at = std::find(children.begin(), children.end(), before);
    children.insert(before ? at : children.end(), child);
    // List and parent link are both set before Attach, so the hooks already see the child in its
    // place.
    child->fState->parent = this;
    if (BWindow* window = lock.Window()) {
        ViewTree::Attach(child, window);
        // A hook may have taken the child out again; then it is no longer this view's to draw.
        if (child->fState->parent == this)
            ViewTree::RedrawVisible(child);
    }
}

bool BView::RemoveChild(BView* child)
{
    if (!child || child->fState->parent != this)
        return false;
    ViewWindowLocker lock(this);
    if (lock.Failed() || child->fState->parent != this)
        return false;
    BWindow* window = lock.Window();
    PixelRect area;
    if (window) {
        // The visible area is refreshed and saved while the child is still attached; it is what
        // has to be repainted once the child is gone.
        ViewTree::Refresh(child, ViewTree::Of(window));
        area = child->fState->visible;
        ViewTree::Detach(child);
    }
    // A DetachedFromWindow() hook may have moved the child already.
    auto& children = fState->children;
    // Searched for only after Detach, since a hook that alters the list would invalidate an
    // earlier iterator.
    auto at = std::find(children.begin(), children.end(), child);
    if (at == children.end())
        return false;
    // The child leaves the list before the redraw, so repainting this view does not paint it
    // again.
    children.erase(at);
    child->fState->parent = nullptr;
    if (window) {
        ViewTree::Bump(window);
        ViewTree::Redraw(this, area);
    }
    return true;
}

bool BView::RemoveSelf()
{
    BView* parent = fState->parent;
    return parent ? parent->RemoveChild(this) : false;
}

BView* BView::Parent() const
{
    // The top views' parent is an internal root view, which callers are not shown.
    BView* parent = fState->parent;
    return parent && !parent->fState->isRoot ? parent : nullptr;
}

int32 BView::CountChildren() const
{
    return int32(fState->children.size());
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || size_t(index) >= fState->children.size())
        return nullptr;
    return fState->children[size_t(index)];
}

BRect BView::Frame() const
{
    return fState->frame;
}

BRect BView::Bounds() const
{
    // The origin gives the corner and the frame only the size: a frame from 10 to 20 scrolled to 5
    // has bounds 5 to 15.
    const BRect& f = fState->frame;
    const BPoint& o = fState->origin;
    return BRect(o.x, o.y, o.x + f.Width(), o.y + f.Height());
}

void BView::MoveTo(BPoint where)
{
    ViewWindowLocker lock(this);
    if (lock.Failed())
        return;
    // Moving changes no size, so the list of resized views is ignored.
    ViewTree::ChangeGeometry(
        this, [&](std::vector<BView*>*) { fState->frame.OffsetTo(where.x, where.y); });
}

void BView::MoveTo(float x, float y)
{
    MoveTo(BPoint(x, y));
}

void BView::MoveBy(float dx, float dy)
{
    // Held across both the read of the frame and the nested MoveTo, so that no other thread
    // holding the lock can move the view in between; this works because the lock is recursive.
    ViewWindowLocker lock(this);
    MoveTo(BPoint(fState->frame.left + dx, fState->frame.top + dy));
}

void BView::ResizeTo(float width, float height)
{
    ViewWindowLocker lock(this);
    if (lock.Failed())
        return;
    ViewTree::ChangeGeometry(this, [&](std::vector<BView*>* resized) {
        BRect frame = fState->frame;
        // The left top stays fixed. Edges are inclusive, so a width of 639 spans 640 pixels.
        frame.right = frame.left + width;
        frame.bottom = frame.top + height;
        ViewTree::SetFrame(this, frame, resized);
    });
}

void BView::ResizeBy(float dw, float dh)
{
    // Keeps the size that is read and the size that is set in one locked step, as in MoveBy.
    ViewWindowLocker lock(this);
    ResizeTo(fState->frame.Width() + dw, fState->frame.Height() + dh);
}

void BView::SetResizingMode(uint32 mode)
{
    ViewWindowLocker lock(this);
    fState->resizingMode = mode;
}

uint32 BView::ResizingMode() const
{
    return fState->resizingMode;
}

void BView::SetFlags(uint32 flags)
{
    ViewWindowLocker lock(this);
    fState->flags = flags;
}

uint32 BView::Flags() const
{
    return fState->flags;
}

void BView::ScrollTo(BPoint where)
{
    ViewWindowLocker lock(this);
    if (lock.Failed())
        return;
    // A non-finite origin would spread into Bounds() and the drawing offsets.
    if (!std::isfinite(where.x) || !std::isfinite(where.y))
        return;
    // The origin is kept even without a window; only the redraw needs one.
    fState->origin = where;
    if (BWindow* window = lock.Window()) {
        ViewTree::Bump(window);
        ViewTree::RedrawVisible(this);
    }
}

void BView::SetViewColor(rgb_color color)
{
    ViewWindowLocker lock(this);
    fState->viewColor = color;
}

rgb_color BView::ViewColor() const
{
    return fState->viewColor;
}

void BView::SetHighColor(rgb_color color)
{
    fState->highColor = color;
}

rgb_color BView::HighColor() const
{
    return fState->highColor;
}

void BView::SetLowColor(rgb_color color)
{
    fState->lowColor = color;
}

rgb_color BView::LowColor() const
{
    return fState->lowColor;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
    if (!font)
        return;
    ViewWindowLocker lock(this);
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        // The face as it is: the default one stays unlooked-for until it is used.
        const float size = fState->font.Size();
        fState->font = *font;
        fState->font.SetSize(size);
    }
    if (mask & B_FONT_SIZE)
        fState->font.SetSize(font->Size());
}

void BView::GetFont(BFont* font) const
{
    if (font)
        *font = fState->font;
}

float BView::StringWidth(const char* string) const
{
    return fState->font.StringWidth(string);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
    // The renderer's path, one pixel with the caller holding the lock, needs no call, no stack
    // frame and no lock: everything else leaves through a tail call. The ends are compared bit for
    // bit (a point given as 0 and -0 takes the general path, which paints the same pixel).
    uint64 a, b;
    // A BPoint is two floats, 8 bytes, so one integer comparison covers both coordinates.
    std::memcpy(&a, &start, sizeof(a));
    std::memcpy(&b, &end, sizeof(b));
    // Relaxed order is enough here because the caller's lock already orders the load against
    // changes to the tree.
    BWindow* window = fWindow.load(std::memory_order_relaxed);
    if (a != b || !window) [[unlikely]]
        return stroke_segment(this, start, end, p);
    ViewState& s = *fState;
    WindowState& w = ViewTree::Of(window);
    // Equal generations mean the view's cached drawing state is still current; otherwise it is
    // recomputed before the pixel is painted.
    if (s.cacheGeneration != w.generation) [[unlikely]]
        return stroke_stale_point(this, w, start, p);
    ViewPainter::PaintPoint(s, w, start, p);
}

void BView::FillRect(BRect rect, pattern p)
{
    // A rectangle with a NaN edge is invalid too, so it stops here.
    if (!rect.IsValid())
        return;
    ViewPainter painter(this);
    if (!painter)
        return;
    const ViewState& s = painter.View();
    // The area's right and bottom are exclusive, hence the + 1: in an unscrolled view at the
    // window's corner, 2 to 5 becomes 2 to 6 and fills four pixels.
    const PixelRect area { pixel_floor(rect.left + s.offsetX), pixel_floor(rect.top + s.offsetY),
        pixel_floor(rect.right + s.offsetX) + 1, pixel_floor(rect.bottom + s.offsetY) + 1 };
    painter.Fill(area, p == B_SOLID_HIGH ? s.highColor : s.lowColor);
}

void BView::DrawString(const char* string, BPoint where, escapement_delta* delta)
{
    const std::shared_ptr<FontFace> face = string ? fState->font.Face() : nullptr;
    if (!face || !std::isfinite(where.x) || !std::isfinite(where.y))
        return;
    ViewPainter painter(this);
    if (!painter)
        return;
    const ViewState& s = painter.View();
    const PixelRect clip = painter.Clip();
    const rgb_color high = s.highColor;
    auto blend = [](uint8 over, uint8 under, uint32 coverage) {
        return uint8((over * coverage + under * (255 - coverage) + 127) / 255);
    };
    const std::function<void(int32_t, int32_t, uint8_t)> plot = [&](int32_t x, int32_t y,
                                                                    uint8_t coverage) {
        if (!clip.Contains(x, y))
            return;
        const rgb_color under = painter.PixelAt(x, y);
        painter.Plot(x, y,
            rgb_color { blend(high.red, under.red, coverage),
                blend(high.green, under.green, coverage), blend(high.blue, under.blue, coverage),
                blend(high.alpha, under.alpha, coverage) });
    };
    // Device coordinates: the pixel centres are the integers.
    const float x = where.x + s.offsetX - 0.5f;
    const float y = where.y + s.offsetY - 0.5f;
    const float size = s.font.Size();
    if (!delta) {
        face->Render(string, size, x, y, plot);
    } else {
        // Character by character, each advanced by its own width plus the extra.
        float pen = x;
        const char* p = string;
        while (*p) {
            const char* next = p + 1;
            while ((static_cast<unsigned char>(*next) & 0xc0) == 0x80)
                next++;
            const std::string character(p, next);
            face->Render(character.c_str(), size, pen, y, plot);
            pen += face->StringWidth(character.c_str(), size)
                + (character == " " ? delta->space : delta->nonspace);
            p = next;
        }
    }
}

void BView::Invalidate()
{
    // A rectangle meant to cover the whole view, wherever it is scrolled.
    Invalidate(BRect(-1e9f, -1e9f, 1e9f, 1e9f));
}

void BView::Invalidate(BRect rect)
{
    BWindow* window = Window();
    // The window pointer is atomic, so this needs no lock and can be called from any thread;
    // without a window there is nobody to ask.
    if (!window || !rect.IsValid())
        return;
    ViewTree::PostRedraw(this, window, rect);
}

#include "interface/BWindow.h"

#include "interface/BView.h"
#include "interface/DrawingPace.h"
#include "interface/PngWriter.h"
#include "interface/ViewTree.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <cmath>
#include <new>

namespace {

// Larger windows are refused as bad input rather than allocated.
constexpr int32 kLargestSide = 16384;

// Pixels along a side of the given inclusive width: round(width) + 1, none for bad values.
int32 side_in_pixels(float width)
{
    // A width of 639 gives 640 pixels, and -1 gives none.
    const double pixels = std::floor(double(width) + 0.5) + 1;
    // Written as a negation so that NaN, which fails the comparison, also gives 0.
    if (!(pixels > 0))
        return 0;
    // The cap is applied to the double, since converting one beyond int32's range is undefined.
    return int32(std::min<double>(pixels, kLargestSide));
}

} // namespace

BWindow::BWindow(BRect frame, const char* title)
    : BLooper(title, B_DISPLAY_PRIORITY)
    , fState(new WindowState)
{
    fState->title = title ? title : "";
    fState->position = frame.LeftTop();
    const int32 width = side_in_pixels(frame.Width());
    const int32 height = side_in_pixels(frame.Height());
    fState->framebuffer.Resize(width, height);
    fState->framebuffer.SetChangeSignal(&fState->changes);
    fState->width.store(width);
    fState->height.store(height);
    fState->root = ViewTree::MakeRoot(this, BRect(0, 0, width - 1, height - 1));
    Run();
}

BWindow::~BWindow()
{
    delete fState->root;
    delete fState;
}

std::string BWindow::ThreadName() const
{
    return "w>" + fState->title;
}

void BWindow::Dismantle()
{
    fState->dismantling = true;
    BView* root = fState->root;
    // Removing the first child brings the next one to index 0. A refused removal has to end the
    // loop, or the same view would come back forever.
    while (BView* view = root->ChildAt(0)) {
        if (!root->RemoveChild(view))
            break;
        delete view;
    }
}

void BWindow::Show()
{
    fState->showLevel.fetch_add(1, std::memory_order_acq_rel);
}

void BWindow::Hide()
{
    // fetch_sub returns the level before the call: from 2 the window stays visible and active,
    // from 1 or less it is now hidden and stops being active.
    if (fState->showLevel.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        fState->active.store(false, std::memory_order_release);
}

bool BWindow::IsHidden() const
{
    return fState->showLevel.load(std::memory_order_acquire) < 1;
}

void BWindow::Activate()
{
    fState->active.store(true, std::memory_order_release);
    // Stored after the active flag, with release order, so whoever takes the request also sees
    // that earlier store.
    fState->activationRequested.store(true, std::memory_order_release);
}

bool BWindow::IsActive() const
{
    return fState->active.load(std::memory_order_acquire);
}

bool BWindow::TakeActivationRequest()
{
    // Reading and clearing in one step gives a request to one caller only; several Activate calls
    // in between count as one.
    return fState->activationRequested.exchange(false, std::memory_order_acq_rel);
}

void BWindow::Quit()
{
    BLooper::Quit();
}

void BWindow::AddChild(BView* child, BView* before)
{
    fState->root->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
    return fState->root->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    return fState->root->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return fState->root->ChildAt(index);
}

BRect BWindow::Bounds() const
{
    return BRect(0, 0, fState->width.load() - 1, fState->height.load() - 1);
}

BRect BWindow::Frame() const
{
    const BPoint at = fState->position;
    return BRect(at.x, at.y, at.x + fState->width.load() - 1, at.y + fState->height.load() - 1);
}

void BWindow::ResizeTo(float width, float height)
{
    AutoLocker<BWindow> lock(this);
    if (!lock)
        return;
    const int32 w = side_in_pixels(width);
    const int32 h = side_in_pixels(height);
    // Resizing the framebuffer marks all of it changed even at the same size, so an unchanged size
    // stops here.
    if (w == fState->framebuffer.Width() && h == fState->framebuffer.Height())
        return;
    BView* root = fState->root;
    ViewTree::ChangeGeometry(root, [&](std::vector<BView*>* resized) {
        // First because its allocation can throw: it does so before altering the framebuffer, and
        // the atomic sizes then still match.
        fState->framebuffer.Resize(w, h);
        fState->width.store(w);
        fState->height.store(h);
        ViewTree::SetFrame(root, BRect(0, 0, w - 1, h - 1), resized);
    });
}

const char* BWindow::Title() const
{
    return fState->title.c_str();
}

void BWindow::SetTitle(const char* title)
{
    AutoLocker<BWindow> lock(this);
    fState->title = title ? title : "";
}

void BWindow::SetDrawingPace(bigtime_t sweepTime)
{
    AutoLocker<BWindow> lock(this);
    if (!lock)
        return;
    // Before :: the compiler looks up no functions, so this is the class and not the method of the
    // same name.
    fState->drawingPace = DrawingPace::SweepTime(sweepTime);
    // Every view's cost per call is part of its drawing cache.
    ViewTree::Bump(this);
}

bigtime_t BWindow::DrawingPace() const
{
    AutoLocker<BWindow> lock(const_cast<BWindow*>(this));
    return fState->drawingPace;
}

int BWindow::ChangesFd() const
{
    return fState->changes.Fd();
}

bool BWindow::ChangesPending() const
{
    return fState->changes.Pending();
}

bool BWindow::ChangesMade() const
{
    return fState->changes.Raised();
}

Framebuffer& BWindow::Pixels()
{
    return fState->framebuffer;
}

PixelRect BWindow::PresentInto(Framebuffer& dest)
{
    std::vector<PixelRect> rects;
    return PresentInto(dest, &rects);
}

PixelRect BWindow::PresentInto(Framebuffer& dest, std::vector<PixelRect>* rects)
{
    rects->clear();
    AutoLocker<BWindow> lock(this);
    if (!lock)
        return PixelRect {};
    Framebuffer& pixels = fState->framebuffer;
    *rects = pixels.TakeChangedRects();
    // The changes are already taken by now, so they are not presented again after this full copy.
    if (dest.Width() != pixels.Width() || dest.Height() != pixels.Height()) {
        dest.Resize(pixels.Width(), pixels.Height());
        rects->assign(1, pixels.Rect());
    }
    // Bounds all the rectangles, so it can cover pixels that were not copied: two 10 x 10 corners
    // of a 100 x 100 window return the whole window but copy 200 pixels.
    PixelRect changed;
    for (const PixelRect& rect : *rects) {
        dest.CopyFrom(pixels, rect);
        changed = changed | rect;
    }
    // A separate load and store suffice because the lock keeps out other presenters; a call that
    // finds nothing changed counts too.
    fState->framesPresented.store(
        fState->framesPresented.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return changed.IsEmpty() ? PixelRect {} : changed;
}

bool BWindow::PresentThrough(
    const std::function<void(const Framebuffer& pixels, std::vector<PixelRect>& rects)>& show)
{
    AutoLocker<BWindow> lock(this);
    if (!lock)
        return false;
    Framebuffer& pixels = fState->framebuffer;
    std::vector<PixelRect> rects = pixels.TakeChangedRects();
    show(pixels, rects);
    fState->framesPresented.store(
        fState->framesPresented.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

status_t BWindow::WriteSnapshot(const char* path)
{
    return WriteSnapshot(path, nullptr);
}

status_t BWindow::WriteSnapshot(const char* path, std::string* error)
{
    std::vector<rgb_color> copy;
    int32 width, height;
    {
        AutoLocker<BWindow> lock(this);
        if (!lock) {
            if (error)
                *error = "the window is closing";
            return B_NOT_ALLOWED;
        }
        // Read under the same lock as the pixels, so that size and copy agree once it is released.
        width = fState->framebuffer.Width();
        height = fState->framebuffer.Height();
        // A copy as large as the window: where memory is short, no snapshot, and nothing else
        // lost.
        try {
            copy = fState->framebuffer.Pixels();
        } catch (const std::bad_alloc&) {
            if (error)
                *error = "out of memory";
            return B_NO_MEMORY;
        }
    }
    return write_png(
        path, copy.data(), width, height, error, OutputKind { "snapshot", false, false });
}

WindowStats BWindow::Stats() const
{
    return WindowStats { fState->pixelsDrawn.load(std::memory_order_relaxed), LockAcquisitions(),
        fState->framesPresented.load(std::memory_order_relaxed), MessagesDelivered() };
}

#include "interface/Framebuffer.h"

#include "interface/ChangeSignal.h"

#include <cstring>

namespace {

constexpr rgb_color kBlack { 0, 0, 0, 255 };

} // namespace

Framebuffer::Framebuffer(int32 width, int32 height)
    : fWidth(std::max(width, 0))
    , fHeight(std::max(height, 0))
    , fPixels(size_t(fWidth) * fHeight, kBlack)
    , fChanged(Rect().IsEmpty() ? kNothing : Rect())
    , fRaised(!Rect().IsEmpty())
{ }

void Framebuffer::SetChangeSignal(ChangeSignal* signal)
{
    fSignal = signal;
    if (fSignal != nullptr && fRaised)
        fSignal->Raise();
}

void Framebuffer::Raise()
{
    fRaised = true;
    if (fSignal != nullptr)
        fSignal->Raise();
}

void Framebuffer::ForgetChanges()
{
    fChanged = kNothing;
    fSetAside = PixelRect {};
    fClosed.clear();
    if (fRaised) {
        fRaised = false;
        if (fSignal != nullptr)
            fSignal->Clear();
    }
}

void Framebuffer::Resize(int32 width, int32 height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != fWidth || height != fHeight) {
        PixelStore pixels(size_t(width) * height, kBlack);
        const int32 keepWidth = std::min(width, fWidth);
        const int32 keepHeight = std::min(height, fHeight);
        for (int32 y = 0; y < keepHeight; y++)
            std::memcpy(pixels.data() + size_t(y) * width, Row(y), keepWidth * sizeof(rgb_color));
        fPixels.swap(pixels);
        fWidth = width;
        fHeight = height;
    }
    fClosed.clear();
    fChanged = kNothing;
    fSetAside = PixelRect {};
    MarkChanged(Rect());
}

void Framebuffer::Fill(const PixelRect& rect, rgb_color color)
{
    const PixelRect r = rect & Rect();
    if (r.IsEmpty())
        return;
    for (int32 y = r.y0; y < r.y1; y++)
        std::fill(Row(y) + r.x0, Row(y) + r.x1, color);
    // Closing before and after keeps the fill out of the open rectangle, which would otherwise
    // stretch over everything between it and other drawing.
    CloseChanged();
    MarkChanged(r);
    CloseChanged();
}

void Framebuffer::MarkChanged(const PixelRect& rect)
{
    if (!rect.IsEmpty()) {
        fChanged = fChanged | rect;
        NoteChange();
    }
}

namespace {

uint64 area(const PixelRect& r)
{
    return r.IsEmpty() ? 0 : uint64(r.Width()) * uint64(r.Height());
}

// Worth copying as one: they overlap or touch, or their union is little more than both.
bool worth_merging(const PixelRect& a, const PixelRect& b)
{
    const PixelRect grown { a.x0 - 1, a.y0 - 1, a.x1 + 1, a.y1 + 1 };
    // The union may be up to a quarter larger than both areas together. Two 10 x 10 squares side
    // by side merge across a gap of 5 (250 against 200) but not of 6 (260).
    return !(grown & b).IsEmpty() || area(a | b) * 4 <= (area(a) + area(b)) * 5;
}

} // namespace

void Framebuffer::CloseChanged()
{
    const PixelRect setAside = fSetAside;
    const PixelRect changed = fChanged;
    fSetAside = PixelRect {};
    fChanged = kNothing;
    Close(setAside);
    Close(changed);
}

void Framebuffer::Close(PixelRect r)
{
    r = r & Rect();
    if (r.IsEmpty())
        return;
    for (;;) {
        // Merging may make the new one reach others: go on until nothing is worth merging.
        for (size_t i = 0; i < fClosed.size();) {
            if (worth_merging(fClosed[i], r)) {
                r = r | fClosed[i];
                fClosed.erase(fClosed.begin() + std::ptrdiff_t(i));
                i = 0;
            } else {
                i++;
            }
        }
        if (fClosed.size() < kMostChangedRects)
            break;
        // Full: the new one joins the one it grows least.
        auto growth = [&](const PixelRect& c) { return area(c | r) - area(c); };
        size_t best = 0;
        for (size_t i = 1; i < fClosed.size(); i++)
            if (growth(fClosed[i]) < growth(fClosed[best]))
                best = i;
        r = r | fClosed[best];
        fClosed.erase(fClosed.begin() + std::ptrdiff_t(best));
    }
    fClosed.push_back(r);
}

PixelRect Framebuffer::Changed() const
{
    PixelRect r = (fChanged & Rect()) | (fSetAside & Rect());
    for (const PixelRect& closed : fClosed)
        r = r | closed;
    r = r & Rect();
    return r.IsEmpty() ? PixelRect {} : r;
}

PixelRect Framebuffer::TakeChanged()
{
    const PixelRect r = Changed();
    ForgetChanges();
    return r;
}

std::vector<PixelRect> Framebuffer::TakeChangedRects()
{
    CloseChanged();
    std::vector<PixelRect> rects;
    rects.swap(fClosed);
    ForgetChanges();
    return rects;
}

void Framebuffer::CopyFrom(const Framebuffer& source, const PixelRect& rect)
{
    const PixelRect r = rect & Rect() & source.Rect();
    if (r.IsEmpty())
        return;
    for (int32 y = r.y0; y < r.y1; y++)
        std::memcpy(Row(y) + r.x0, source.Row(y) + r.x0, r.Width() * sizeof(rgb_color));
    MarkChanged(r);
}

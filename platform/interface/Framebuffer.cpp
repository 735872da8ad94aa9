#include "interface/Framebuffer.h"

#include <cstring>

namespace {

constexpr rgb_color kBlack { 0, 0, 0, 255 };

} // namespace

Framebuffer::Framebuffer(int32 width, int32 height)
    : fWidth(std::max(width, 0))
    , fHeight(std::max(height, 0))
    , fPixels(size_t(fWidth) * fHeight, kBlack)
    , fChanged(Rect().IsEmpty() ? kNothing : Rect())
{ }

void Framebuffer::Resize(int32 width, int32 height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != fWidth || height != fHeight) {
        std::vector<rgb_color> pixels(size_t(width) * height, kBlack);
        const int32 keepWidth = std::min(width, fWidth);
        const int32 keepHeight = std::min(height, fHeight);
        for (int32 y = 0; y < keepHeight; y++)
            std::memcpy(pixels.data() + size_t(y) * width, Row(y), keepWidth * sizeof(rgb_color));
        fPixels.swap(pixels);
        fWidth = width;
        fHeight = height;
    }
    fChanged = Rect().IsEmpty() ? kNothing : Rect();
}

void Framebuffer::Fill(const PixelRect& rect, rgb_color color)
{
    const PixelRect r = rect & Rect();
    if (r.IsEmpty())
        return;
    for (int32 y = r.y0; y < r.y1; y++)
        std::fill(Row(y) + r.x0, Row(y) + r.x1, color);
    MarkChanged(r);
}

void Framebuffer::MarkChanged(const PixelRect& rect)
{
    if (!rect.IsEmpty())
        fChanged = fChanged | rect;
}

PixelRect Framebuffer::Changed() const
{
    const PixelRect r = fChanged & Rect();
    return r.IsEmpty() ? PixelRect {} : r;
}

PixelRect Framebuffer::TakeChanged()
{
    const PixelRect r = Changed();
    fChanged = kNothing;
    return r;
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

/*
 * Measures frame, pixel and CPU rates between calls to Update and draws them as text over a
 * darkened copy of the picture. Update settles the text and the box width, Area places the box
 * from them, and Compose fills a buffer of that area's size. The picture itself is only read, so
 * the read-out never ends up in it.
 */
#include "display/FpsOverlay.h"

#include "interface/BWindow.h"
#include "interface/FontFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string format_rate(double perSecond)
{
    char text[32];
    if (perSecond >= 1e6)
        std::snprintf(text, sizeof(text), "%.2f M", perSecond / 1e6);
    else if (perSecond >= 1e3)
        std::snprintf(text, sizeof(text), "%.1f k", perSecond / 1e3);
    else
        std::snprintf(text, sizeof(text), "%.0f ", perSecond);
    return text;
}

} // namespace

FpsOverlay::FpsOverlay(double (*cpuSeconds)())
    : fCpuSeconds(cpuSeconds)
    , fFace(default_font_face())
{
    // Without a face the box keeps no size, and Area then answers with an empty rectangle.
    if (fFace) {
        font_height height = fFace->Height(kFontSize);
        fAscent = std::ceil(height.ascent);
        fBoxHeight = int32(fAscent + std::ceil(height.descent)) + 2 * kPadding;
    }
}

FpsOverlay::~FpsOverlay() = default;

bool FpsOverlay::Update(const WindowStats& stats, Clock::time_point now)
{
    // The first call has nothing to compare with: it records the starting counts and shows a
    // placeholder.
    if (!fStarted) {
        fStarted = true;
        fSince = now;
        fFramesSince = stats.framesPresented;
        fPixelsSince = stats.pixelsDrawn;
        fCpuSince = fCpuSeconds ? fCpuSeconds() : 0;
        fText = "-- fps";
    } else if (now - fSince >= kUpdateInterval) {
        double seconds = std::chrono::duration<double>(now - fSince).count();
        // 30 frames over 0.5 seconds read as 60.0 fps.
        double fps = double(stats.framesPresented - fFramesSince) / seconds;
        double pixels = double(stats.pixelsDrawn - fPixelsSince) / seconds;
        char text[96];
        int length = std::snprintf(
            text, sizeof(text), "%.1f fps  %spx/s", fps, format_rate(pixels).c_str());
        if (fCpuSeconds && length > 0 && size_t(length) < sizeof(text)) {
            double cpu = fCpuSeconds();
            // The share is of elapsed time, so 1 second of CPU time within 0.5 seconds reads 200%.
            std::snprintf(text + length, sizeof(text) - size_t(length), "  cpu %.0f%%",
                100 * (cpu - fCpuSince) / seconds);
            fCpuSince = cpu;
        }
        // The starting counts move on even when the text comes out the same, so each reading
        // covers its own interval only.
        fSince = now;
        fFramesSince = stats.framesPresented;
        fPixelsSince = stats.pixelsDrawn;
        if (fText == text)
            return false;
        fText = text;
    } else {
        return false;
    }
    // The width follows the text, so the area can change from one reading to the next.
    if (fFace)
        fBoxWidth = int32(std::ceil(fFace->StringWidth(fText.c_str(), kFontSize))) + 2 * kPadding;
    return true;
}

PixelRect FpsOverlay::Area(int32 width, int32 height) const
{
    if (!fFace || fBoxWidth == 0)
        return PixelRect {};
    PixelRect area { kMargin, kMargin, kMargin + fBoxWidth, kMargin + fBoxHeight };
    // Only the far edges are clipped; a picture no wider than the margin leaves nothing to show.
    area.x1 = std::min(area.x1, width);
    area.y1 = std::min(area.y1, height);
    if (area.IsEmpty())
        return PixelRect {};
    return area;
}

void FpsOverlay::Compose(
    const Framebuffer& picture, const PixelRect& area, std::vector<rgb_color>* out) const
{
    int32 w = area.Width();
    int32 h = area.Height();
    out->resize(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
    if (w <= 0 || h <= 0)
        return;
    for (int32 y = 0; y < h; y++) {
        for (int32 x = 0; x < w; x++) {
            // The background keeps a quarter of its brightness, 200 becoming 50, so that white
            // text stands out.
            rgb_color c = picture.PixelAt(area.x0 + x, area.y0 + y);
            (*out)[size_t(y) * size_t(w) + size_t(x)]
                = make_color(uint8(c.red / 4), uint8(c.green / 4), uint8(c.blue / 4));
        }
    }
    if (!fFace)
        return;
    float baseline = float(kPadding) + fAscent;
    fFace->Render(fText.c_str(), kFontSize, float(kPadding), baseline,
        [&](int32_t x, int32_t y, uint8_t coverage) {
            // The area may have been clipped to a small window, and glyph pixels beyond it would
            // land outside the buffer.
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            rgb_color& p = (*out)[size_t(y) * size_t(w) + size_t(x)];
            auto mix = [coverage](uint8 under) {
                // Blends towards white by coverage: 50 under a coverage of 128 becomes (50 * 127 +
                // 255 * 128) / 255 = 152.
                return uint8((under * (255 - coverage) + 255 * coverage) / 255);
            };
            p = make_color(mix(p.red), mix(p.green), mix(p.blue));
        });
}

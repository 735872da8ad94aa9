// The --fps read-out: the presented frame rate, the pixels drawn a second and the process's CPU
// use (100% is one core), in the window's top left corner. It is drawn over a copy of the picture
// on its way to the screen, never into the add-on's framebuffer or the driver's shadow of it.
#pragma once

#include "interface/Framebuffer.h"
#include "interface/GraphicsDefs.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class FontFace;
struct WindowStats;

class FpsOverlay {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr float kFontSize = 13.0f;
    static constexpr int32 kMargin = 6; // from the window's corner
    static constexpr int32 kPadding = 4; // around the text, inside the darkened box
    static constexpr std::chrono::milliseconds kUpdateInterval { 500 };

    // `cpuSeconds` gives the process's CPU seconds so far; without it the CPU use is left out.
    explicit FpsOverlay(double (*cpuSeconds)() = nullptr);
    ~FpsOverlay();

    // Feeds the window's counters; the figures are recomputed every kUpdateInterval. Returns true
    // when the text changed.
    bool Update(const WindowStats& stats, Clock::time_point now);
    const std::string& Text() const { return fText; }
    // When Update next recomputes the figures (the past before the first Update).
    Clock::time_point NextUpdate() const
    {
        return fStarted ? fSince + kUpdateInterval : Clock::time_point::min();
    }

    // Where the read-out goes in a picture of width x height (clipped to it; empty when there is
    // no font or no room).
    PixelRect Area(int32 width, int32 height) const;

    // Paints the read-out over `area` of `picture`, leaving the result in `out`: area.Width() x
    // area.Height() pixels, rows top to bottom. The box darkens the picture so that the text stays
    // legible on any colour.
    void Compose(
        const Framebuffer& picture, const PixelRect& area, std::vector<rgb_color>* out) const;

private:
    double (*fCpuSeconds)();
    std::shared_ptr<FontFace> fFace;
    std::string fText;
    bool fStarted = false;
    Clock::time_point fSince;
    uint64 fFramesSince = 0;
    uint64 fPixelsSince = 0;
    double fCpuSince = 0;
    int32 fBoxWidth = 0;
    int32 fBoxHeight = 0;
    float fAscent = 0;
};

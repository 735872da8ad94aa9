// Internal to the platform: what every drawing call of a view does around its painting.
//
// Made once a call's arguments are known to be good, a painter holds the view's window locked
// (ViewWindowLocker: a caller that holds it already costs a recursion), brings the view's drawing
// cache up to date and charges the call to the drawing pace; the call then paints through it,
// within the view's clip, and the painter counts the pixels. What it paints is recorded as a
// rectangle of its own in the framebuffer's record of changes. A view in no window, or in one
// that would not lock, paints nothing and is charged nothing.
//
// The single-pixel StrokeLine, the renderer's path, does the same in PaintPoint without a lock of
// its own (its caller holds it) and without a painter.
#pragma once

#include "interface/DrawingPace.h"
#include "interface/Framebuffer.h"
#include "interface/ViewState.h"
#include "interface/ViewWindowLocker.h"
#include "interface/WindowState.h"

class ViewPainter {
public:
    explicit ViewPainter(BView* view);
    ~ViewPainter();
    ViewPainter(const ViewPainter&) = delete;
    ViewPainter& operator=(const ViewPainter&) = delete;

    // Anything to paint: the window is locked and some of the view is visible.
    explicit operator bool() const { return fView != nullptr && !fClip.IsEmpty(); }

    // Only while there is something to paint.
    const ViewState& View() const { return *fView; }
    // Where painting may land, in window pixels.
    const PixelRect& Clip() const { return fClip; }
    rgb_color PixelAt(int32 x, int32 y) const { return fWindow->framebuffer.PixelAt(x, y); }
    // Paints (x, y) when the clip holds it.
    void Plot(int64 x, int64 y, rgb_color color)
    {
        if (x >= fClip.x0 && x < fClip.x1 && y >= fClip.y0 && y < fClip.y1) {
            fWindow->framebuffer.SetPixel(int32(x), int32(y), color);
            fPainted++;
        }
    }
    // Fills `area` cut to the clip.
    void Fill(const PixelRect& area, rgb_color color);

    // StrokeLine's single pixel, the view's drawing cache up to date and the window locked by
    // the caller: the pixel nearest `point` (floor of the point plus the biased offset) when the
    // clip holds it. A NaN fails every compare; a value inside the clip is not negative, so
    // truncation is the floor. Always inline: left to its own measure of size, the compiler may
    // make it a call, on every pixel.
    [[gnu::always_inline]] static void PaintPoint(
        ViewState& s, WindowState& window, BPoint point, pattern p)
    {
        DrawingPace::Charge(s.paceCost, &window.changes);
        const float x = point.x + s.offsetX;
        const float y = point.y + s.offsetY;
        if (x >= s.clipX0 && x < s.clipX1 && y >= s.clipY0 && y < s.clipY1) {
            window.framebuffer.SetPixel(
                int32(x), int32(y), p == B_SOLID_HIGH ? s.highColor : s.lowColor);
            window.CountPixels(1);
        }
    }

private:
    ViewWindowLocker fLock;
    ViewState* fView = nullptr; // null when the window is not locked
    WindowState* fWindow = nullptr;
    PixelRect fClip;
    uint64 fPainted = 0;
};

// A window's pixels: 32 bits a pixel (rgb_color, red first), rows top to bottom, with a record of
// what changed since the last presentation.
//
// The record is a few rectangles: the one that single pixels grow (the renderer paints a column at
// a time, so between two frames it covers a narrow band), and those that CloseChanged() set aside.
// Drawing calls other than single pixels close the record before and after they paint, so that
// two changes far apart (a sweep's column and a credit strip at the bottom) stay two small
// rectangles instead of one that covers both. Rectangles that touch or nearly fill their union are
// merged, and there are never more than kMostChangedRects. A pixel well left of the record that
// single pixels grow (a sweep's next picture starting at the left edge while the last one ends at
// the right) sets that record aside, once until the record is next closed, so that the two ends
// stay two strips instead of the whole width.
//
// A ChangeSignal, when given one, is raised when the record goes from empty to not empty and
// cleared when it is taken: once a frame, found on a branch the pixel path takes anyway.
#pragma once

#include "interface/GraphicsDefs.h"
#include "interface/PixelRect.h"
#include "interface/PixelStore.h"
#include "support/Types.h"

#include <algorithm>
#include <vector>

class ChangeSignal;

class Framebuffer {
public:
    // A new framebuffer is opaque black and counts as changed everywhere.
    Framebuffer(int32 width = 0, int32 height = 0);

    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }
    PixelRect Rect() const { return PixelRect { 0, 0, fWidth, fHeight }; }
    // Keeps the overlapping pixels; new ones are black. Everything counts as changed.
    void Resize(int32 width, int32 height);

    // Unchecked: (x, y) must be inside. SetPixel records the change.
    rgb_color PixelAt(int32 x, int32 y) const { return fPixels[size_t(y) * fWidth + x]; }
    void SetPixel(int32 x, int32 y, rgb_color color)
    {
        fPixels[size_t(y) * fWidth + x] = color;
        MarkPixel(x, y);
    }
    const PixelStore& Pixels() const { return fPixels; }
    rgb_color* Row(int32 y) { return fPixels.data() + size_t(y) * fWidth; }
    const rgb_color* Row(int32 y) const { return fPixels.data() + size_t(y) * fWidth; }

    static constexpr size_t kMostChangedRects = 8;

    // Fills `rect` (clipped to the framebuffer) and records it as a rectangle of its own.
    void Fill(const PixelRect& rect, rgb_color color);

    // Records one changed pixel: four compares, and in a column-wise sweep almost never a store
    // (a store of the record for every pixel would chain each pixel to the last through memory).
    void MarkPixel(int32 x, int32 y)
    {
        if (x < fChanged.x0) [[unlikely]] {
            // No call here: one would cost the pixel path registers it saves on every pixel.
            if (x + 1 < fChanged.x0 && fChanged.x0 < fChanged.x1 && fSetAside.IsEmpty()) {
                fSetAside = fChanged;
                fChanged = kNothing;
            }
            fChanged.x0 = x;
        }
        // An empty record takes this branch for its first pixel, whatever the pixel.
        if (x >= fChanged.x1) [[unlikely]] {
            fChanged.x1 = x + 1;
            NoteChange();
        }
        if (y < fChanged.y0) [[unlikely]]
            fChanged.y0 = y;
        if (y >= fChanged.y1) [[unlikely]]
            fChanged.y1 = y + 1;
    }
    void MarkChanged(const PixelRect& rect);
    // Sets the rectangle being grown aside: what changes next starts a new one.
    void CloseChanged();
    // What changed since the last TakeChanged() (clipped to the framebuffer), then forgets it:
    // the bounding rectangle, or the rectangles themselves (no two of them overlap).
    PixelRect TakeChanged();
    std::vector<PixelRect> TakeChangedRects();
    PixelRect Changed() const;
    // Raised from now on as the class comment says (at once when something changed already);
    // null for none. The signal outlives the framebuffer or the next call.
    void SetChangeSignal(ChangeSignal* signal);

    // Copies `rect` (clipped to both) from `source` at the same place.
    void CopyFrom(const Framebuffer& source, const PixelRect& rect);

private:
    // The empty record: any pixel's min/max replaces it.
    static constexpr PixelRect kNothing { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };

    void NoteChange()
    {
        if (!fRaised) [[unlikely]]
            Raise();
    }
    void Raise();
    void ForgetChanges();
    // Sets `r` (clipped) aside among the closed rectangles, merging as the class comment says.
    void Close(PixelRect r);

    int32 fWidth;
    int32 fHeight;
    PixelStore fPixels;
    PixelRect fChanged;
    // The record a pixel well left of it set aside (empty for none), closed with the next.
    PixelRect fSetAside;
    std::vector<PixelRect> fClosed;
    // Something was recorded since the record was last taken.
    bool fRaised;
    ChangeSignal* fSignal = nullptr;
};

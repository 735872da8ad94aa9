// A window's pixels: 32 bits a pixel, rows top to bottom, with a record of what changed since
// the last presentation.
#pragma once

#include <vector>

#include "interface/GraphicsDefs.h"
#include "support/Types.h"

// Pixel rectangle with exclusive right and bottom (x1, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
    int32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }
    int32 Width() const { return x1 - x0; }
    int32 Height() const { return y1 - y0; }
};

class Framebuffer {
public:
    Framebuffer(int32 width, int32 height);

    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }
    // Keeps the overlapping pixels; new ones are black. Everything counts as changed.
    void Resize(int32 width, int32 height);

    // Unchecked: (x, y) must be inside.
    rgb_color PixelAt(int32 x, int32 y) const;
    void SetPixel(int32 x, int32 y, rgb_color color);
    const std::vector<rgb_color>& Pixels() const { return fPixels; }

    void MarkChanged(const PixelRect& rect);
    // What changed since the last TakeChanged(), then forgets it.
    PixelRect TakeChanged();

private:
    int32 fWidth;
    int32 fHeight;
    std::vector<rgb_color> fPixels;
    PixelRect fChanged;
};

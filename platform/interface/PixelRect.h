// A rectangle of window pixels, the unit of clipping, redrawing and the framebuffer's record of
// changes.
#pragma once

#include "support/Types.h"

#include <algorithm>

// Pixel rectangle with exclusive right and bottom (x1, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
    int32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }
    int32 Width() const { return x1 - x0; }
    int32 Height() const { return y1 - y0; }
    bool Contains(int32 x, int32 y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }

    // Intersection (possibly empty).
    PixelRect operator&(const PixelRect& o) const
    {
        return PixelRect { std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1),
            std::min(y1, o.y1) };
    }
    // The smallest rectangle holding both; an empty operand adds nothing.
    PixelRect operator|(const PixelRect& o) const
    {
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return PixelRect { std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1),
            std::max(y1, o.y1) };
    }
    bool operator==(const PixelRect& o) const
    {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

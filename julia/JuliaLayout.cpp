#include "julia/JuliaLayout.h"

#include "julia/escape_time.h"

#include <algorithm>
#include <cmath>

JuliaLayout julia_layout(BRect bounds, double extent)
{
    JuliaLayout layout;
    // Bounds with no int32 size (NaN, or far too large) come out INT32_MIN: nothing is painted.
    layout.width = truncate_to_int32(std::ceil(double(bounds.right - bounds.left)));
    layout.height = truncate_to_int32(std::ceil(double(bounds.bottom - bounds.top)));
    int32 shorter = std::min(layout.width, layout.height);
    // A side of 0 makes the step infinite and every starting point NaN: such a view is black.
    layout.step = extent / shorter;
    layout.x0 = -(layout.width / 2) * layout.step;
    layout.y0 = -(layout.height / 2) * layout.step;
    return layout;
}

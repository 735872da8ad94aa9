// Where a Julia picture lies in a view: its size in pixels and the complex plane under them.
#pragma once

#include "interface/BRect.h"
#include "support/Types.h"

struct JuliaLayout {
    // The last column and row: columns 0..width and rows 0..height are painted. Negative
    // when the view has no pixels (nothing is painted).
    int32 width;
    int32 height;
    // Complex-plane distance between neighbouring pixels: `extent` across the shorter side.
    double step;
    // The starting point of column 0 and of row 0.
    double x0;
    double y0;
};

// The layout for a view with these bounds: ceil(right - left) by ceil(bottom - top), the
// pixel at (width / 2, height / 2) at the origin (the divisions truncating).
JuliaLayout julia_layout(BRect bounds, double extent);

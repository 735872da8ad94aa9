// The Julia picture as the tests expect it, written here independently of the add-on's code: the
// escape count of z^2 + c with bailout |z|^2 > 100 after at most 256 steps, the interpolated
// count scaled by 20 into a red that wraps at 256, green red^2 / 256, and the starting points
// advanced by repeated addition of the step.
#pragma once

#include "interface/GraphicsDefs.h"

#include <cmath>
#include <cstdlib>
#include <vector>

inline rgb_color reference_colour(double zr, double zi, double cr, double ci)
{
    double before = zi * zi + zr * zr;
    double after = before;
    int steps = 0;
    for (; steps < 256; steps++) {
        after = zi * zi + zr * zr;
        if (after > 100.0)
            break;
        before = after;
        double re = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = re;
    }
    if (steps == 256)
        return rgb_color { 0, 0, 0, 0 };
    double n = (steps + (10.0 - std::sqrt(before)) / (std::sqrt(after) - std::sqrt(before))) * 20.0;
    // The processor's answer for a value with no int: the lowest int, which is red 0.
    long whole
        = (std::isnan(n) || n >= 2147483648.0 || n <= -2147483649.0) ? -2147483648L : long(n);
    unsigned red = unsigned(whole & 255);
    return rgb_color { uint8(red), uint8(red * red / 256), 0, 0 };
}

// c as a saver draws it right after srand(seed): the real part first.
struct ReferenceC {
    double cr, ci;
};

inline double reference_draw(double low, double high)
{
    int r = rand() >> 16;
    return low + (r / 32767.0) * (high - low);
}

// The first `count` parameters drawn after srand(seed), one picture after another.
inline std::vector<ReferenceC> reference_cs(unsigned seed, int count)
{
    srand(seed);
    std::vector<ReferenceC> cs;
    for (int n = 0; n < count; n++) {
        double cr = reference_draw(-2.0, 0.5);
        double ci = reference_draw(-1.25, 1.25);
        cs.push_back(ReferenceC { cr, ci });
    }
    return cs;
}

// The picture for a view with bounds (0, 0, right, bottom), row by row: (right + 1) x
// (bottom + 1) colours, pixel (i, j) at j * (right + 1) + i.
inline std::vector<rgb_color> reference_picture(int right, int bottom, double cr, double ci)
{
    int w = right, h = bottom;
    double step = 3.0 / (w < h ? w : h);
    std::vector<rgb_color> pixels(size_t(w + 1) * (h + 1));
    double x = -(w / 2) * step;
    for (int i = 0; i <= w; i++) {
        double y = -(h / 2) * step;
        for (int j = 0; j <= h; j++) {
            pixels[size_t(j) * (w + 1) + i] = reference_colour(x, y, cr, ci);
            y += step;
        }
        x += step;
    }
    return pixels;
}

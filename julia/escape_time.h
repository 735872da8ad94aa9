// The escape-time count of one starting point of the Julia set of z^2 + c, and its colour.
//
// These are the reference: every faster path (the column kernels) reproduces them bit for bit.
#pragma once

#include "interface/GraphicsDefs.h"
#include "support/Types.h"

// Squared radius past which a point has escaped, the most steps taken, and the colour scale.
constexpr double kBailout = 100.0;
constexpr double kEscapeRadius = 10.0;
constexpr int32 kMaxSteps = 256;
constexpr double kColourScale = 20.0;

// Where the iteration of one starting point stopped: `k` steps were taken, `prev` is |z|^2 before
// the last step and `cur` the value that ended it (both |z|^2 after the last step when k is 256).
struct EscapeState {
    int32 k;
    double prev;
    double cur;
};

EscapeState escape_time(double zr, double zi, double cr, double ci);

// Black (0, 0, 0, 0) inside the set; otherwise red climbs kColourScale a step, interpolated by
// where |z| crossed the radius, and wraps at 256; green is red squared over 256.
rgb_color escape_colour(const EscapeState& state);

inline rgb_color julia_colour(double zr, double zi, double cr, double ci)
{
    return escape_colour(escape_time(zr, zi, cr, ci));
}

// Truncation toward zero. A value with no int32 (out of range, infinite or NaN) gives INT32_MIN,
// the processor's own answer to such a conversion, so the result is defined everywhere and the
// vector path (which converts the same way) agrees. That value paints red 0, so a point outside
// the circle before the first step, whose fraction is -inf or NaN, comes out black.
inline int32 truncate_to_int32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32>(value);
    return INT32_MIN;
}

// The colour of a conversion result: red is N mod 256, green red * red / 256.
inline rgb_color palette_colour(int32 n)
{
    int32 red = n & 255;
    int32 green = (red * red) / 256;
    return rgb_color { uint8(red), uint8(green), 0, 0 };
}

/*
 * Iterates one starting point until it escapes or runs out of steps, then turns the stopping state
 * into a colour.
 */
#include "julia/escape_time.h"

#include <cmath>

EscapeState escape_time(double zr, double zi, double cr, double ci)
{
    double prev = zi * zi + zr * zr;
    double cur = prev;
    int32 k = 0;
    while (k < kMaxSteps) {
        cur = zi * zi + zr * zr;
        // False for NaN: such a point runs every step.
        if (cur > kBailout)
            break;
        prev = cur;
        double nextR = zr * zr - zi * zi + cr;
        double nextI = 2 * zr * zi + ci;
        zr = nextR;
        zi = nextI;
        k = k + 1;
    }
    return EscapeState { k, prev, cur };
}

rgb_color escape_colour(const EscapeState& state)
{
    if (state.k == kMaxSteps)
        return rgb_color { 0, 0, 0, 0 };
    double s1 = std::sqrt(state.prev);
    double s2 = std::sqrt(state.cur);
    // With prev 64 and cur 144, f is (10 - 8) / (12 - 8) = 0.5, so k = 3 gives 3.5 * 20 = 70.
    double f = (kEscapeRadius - s1) / (s2 - s1);
    return palette_colour(truncate_to_int32((state.k + f) * kColourScale));
}

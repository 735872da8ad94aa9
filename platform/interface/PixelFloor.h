// The pixel a coordinate falls in.
#pragma once

#include "support/Types.h"

#include <cmath>

// floor(v) as a pixel index, for any value: kept within +-1e9 (NaN gives -1e9), far inside int32,
// so that sums and 64-bit products of indices cannot overflow.
inline int32 pixel_floor(float v)
{
    double d = std::floor(double(v));
    if (!(d > -1e9))
        d = -1e9;
    if (d > 1e9)
        d = 1e9;
    return int32(d);
}

/*
 * Measures pointer travel from the first position seen while enabled.
 */
#include "display/InputExitPolicy.h"

bool InputExitPolicy::PointerAt(int32 x, int32 y)
{
    if (!fEnabled)
        return false;
    if (!fHaveOrigin) {
        fHaveOrigin = true;
        fOriginX = x;
        fOriginY = y;
        return false;
    }
    int64 dx = int64(x) - fOriginX;
    int64 dy = int64(y) - fOriginY;
    // A move of (4, 5) gives 41 > 36 and ends the run; (6, 0) does not.
    return dx * dx + dy * dy > int64(kMotionSlop) * kMotionSlop;
}

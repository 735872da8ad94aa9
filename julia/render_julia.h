// The body of the render thread "KorveSaverThread": one Julia picture.
#pragma once

#include "support/Types.h"

// `saver` is the KorveSaver. Reads the view's bounds under the window lock, draws c (real part
// in [-2, 0.5] first, then imaginary part in [-1.25, 1.25]), paints the picture and clears the
// saver's `rendering` as its last act. Returns 0.
int32 render_julia(void* saver);

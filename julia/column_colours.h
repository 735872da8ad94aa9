// Colours of one column of a Julia picture, computed ahead of painting it.
//
// All kernels give exactly the colours of julia_colour(x, ys[j], cr, ci): the vector one keeps the
// reference's operations and their order lane by lane (separate multiplies and adds, no fused
// multiply-add) and stops each lane where the scalar loop stops.
#pragma once

#include "interface/GraphicsDefs.h"
#include "julia/escape_time.h"
#include "support/Types.h"

using ColumnKernel
    = void (*)(double x, const double* ys, int32 count, double cr, double ci, rgb_color* out);

// out[j] = julia_colour(x, ys[j], cr, ci) for j in [0, count).
void column_colours_scalar(
    double x, const double* ys, int32 count, double cr, double ci, rgb_color* out);

// Whether this processor (and the system) runs AVX2 code.
bool avx2_available();

// The same in AVX2, eight points at a time. Only call it when avx2_available().
void column_colours_avx2(
    double x, const double* ys, int32 count, double cr, double ci, rgb_color* out);

// The escape states the AVX2 kernel reaches, for comparison with escape_time().
void column_states_avx2(
    double x, const double* ys, int32 count, double cr, double ci, EscapeState* out);

// The fastest kernel this processor runs, chosen once.
ColumnKernel column_kernel();

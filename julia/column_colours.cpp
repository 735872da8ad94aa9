/*
 * Picks the column kernel for this processor and supplies the scalar fallback, which works row by
 * row.
 */
#include "julia/column_colours.h"

void column_colours_scalar(
    double x, const double* ys, int32 count, double cr, double ci, rgb_color* out)
{
    for (int32 j = 0; j < count; j++)
        out[j] = julia_colour(x, ys[j], cr, ci);
}

bool avx2_available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

ColumnKernel column_kernel()
{
    // Initialised on the first call; concurrent first callers wait for it.
    static const ColumnKernel kernel
        = avx2_available() ? column_colours_avx2 : column_colours_scalar;
    return kernel;
}

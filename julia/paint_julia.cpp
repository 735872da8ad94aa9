#include "julia/paint_julia.h"

#include "interface/BView.h"
#include "interface/BWindow.h"
#include "julia/column_colours.h"

#include <algorithm>

namespace {

// Rows computed ahead at a time. A column of up to this many rows (4K screens have 2161) is
// computed whole before its first pixel is painted; taller ones go in pieces.
constexpr int32 kRowsAhead = 4096;

} // namespace

bool paint_julia(BView* view, BWindow* window, const JuliaLayout& layout, double cr, double ci)
{
    const ColumnKernel kernel = column_kernel();
    const int64 rows = int64(layout.height) + 1;
    const double step = layout.step;

    // Every column restarts y at y0 and adds the step row by row, so the rows' coordinates are
    // the same in every column: the first kRowsAhead of them are computed once.
    double firstRows[kRowsAhead];
    double laterRows[kRowsAhead];
    rgb_color colours[kRowsAhead];
    const int32 firstCount = int32(std::clamp<int64>(rows, 0, kRowsAhead));
    double y = layout.y0;
    for (int32 j = 0; j < firstCount; j++) {
        firstRows[j] = y;
        y = y + step;
    }
    const double yAfterFirst = y;

    double x = layout.x0;
    for (int64 i = 0; i <= layout.width; i++) {
        double yNext = yAfterFirst;
        for (int64 j0 = 0; j0 < rows; j0 += kRowsAhead) {
            const int32 count = int32(std::min<int64>(rows - j0, kRowsAhead));
            const double* ys = firstRows;
            if (j0 > 0) {
                for (int32 t = 0; t < count; t++) {
                    laterRows[t] = yNext;
                    yNext = yNext + step;
                }
                ys = laterRows;
            }
            kernel(x, ys, count, cr, ci, colours);

            for (int32 t = 0; t < count; t++) {
                if (window != nullptr && !window->Lock())
                    return false;
                BPoint where(float(i), float(j0 + t));
                view->SetHighColor(colours[t]);
                view->StrokeLine(where, where, B_SOLID_HIGH);
                if (window != nullptr)
                    window->Unlock();
            }
        }
        x = x + step;
    }
    return true;
}

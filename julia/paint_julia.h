// Paints one Julia picture into a view, pixel by pixel, straight onto the screen.
#pragma once

#include "julia/JuliaLayout.h"

class BView;
class BWindow;

// Columns 0..layout.width from left to right, each from row 0 to layout.height: the pixel (i, j)
// gets the colour of the starting point x_i + i y_j, where both coordinates advance from x0 and
// y0 by repeated addition of the step. Each pixel is painted under its own lock of `window`
// (unlocked when `window` is null), its colour computed before the lock is taken. Returns false
// as soon as a lock fails, the rest unpainted.
//
// Holds no heap memory while it runs: the thread that runs it may be killed between any two
// pixels, and a killed thread's frames are not unwound.
bool paint_julia(BView* view, BWindow* window, const JuliaLayout& layout, double cr, double ci);

/*
 * Runs one picture from start to end: bounds, layout, a random c, then painting, with `rendering`
 * cleared on both ways out.
 */
#include "julia/render_julia.h"

#include "interface/BView.h"
#include "interface/BWindow.h"
#include "julia/JuliaLayout.h"
#include "julia/KorveSaver.h"
#include "julia/paint_julia.h"
#include "julia/random_between.h"

int32 render_julia(void* saver)
{
    KorveSaver* korve = static_cast<KorveSaver*>(saver);
    BView* view = korve->view;
    // Looked up once: a run paints into the window it started in.
    BWindow* window = view->Window();

    BRect bounds;
    if (window != nullptr) {
        if (!window->Lock()) {
            korve->rendering = false;
            return 0;
        }
        bounds = view->Bounds();
        window->Unlock();
    } else {
        bounds = view->Bounds();
    }

    JuliaLayout layout = julia_layout(bounds, korve->extent);
    // Separate statements keep the real part drawn first; as arguments of one call, their order
    // would be unspecified.
    double cr = random_between(-2.0, 0.5);
    double ci = random_between(-1.25, 1.25);
    // The result can be ignored: the flag is cleared whether or not painting finished.
    paint_julia(view, window, layout, cr, ci);

    korve->rendering = false;
    return 0;
}

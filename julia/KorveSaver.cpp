#include "julia/KorveSaver.h"

#include "interface/BView.h"
#include "interface/ViewWindowLocker.h"
#include "julia/render_julia.h"

#include <cstdlib>
#include <ctime>

KorveSaver::KorveSaver(BlanketModule* module, BView* view)
    : Saver(module, view, 20000)
    , extent(3.0)
    , renderThread(-1)
    , rendering(false)
{
    srand(time(nullptr));
}

KorveSaver::~KorveSaver()
{
    // Under the window lock the render thread is either waiting for the lock or between two
    // pixels, so it never dies holding it. It ends at its next lock; waiting for that (unlocked)
    // leaves no thread behind that could still touch this saver.
    {
        ViewWindowLocker locker(view);
        kill_thread(renderThread);
    }
    status_t result;
    wait_for_thread(renderThread, &result);
}

void KorveSaver::Tick()
{
    if (rendering)
        return;
    // The last render has painted its last pixel; collect its thread.
    status_t result;
    wait_for_thread(renderThread, &result);
    // Set before the thread can run, so its final clearing cannot come first.
    rendering = true;
    renderThread = spawn_thread(render_julia, "KorveSaverThread", B_NORMAL_PRIORITY, this);
    resume_thread(renderThread);
}

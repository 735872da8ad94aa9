#include "BlanketModule.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/ViewWindowLocker.h"
#include "kernel/Kernel.h"

#include <cassert>

namespace {

// The saver's semaphore comes before its window's lock: a cycle that holds the semaphore may be
// waiting for that lock, so whoever takes the semaphore (the tick thread, or Stop) must not hold
// it. Another window's lock is no part of the cycle. Debug builds stop here when the rule is
// broken.
status_t acquire_before_window_lock(sem_id sem, const BView* view)
{
    [[maybe_unused]] const BWindow* window = view != nullptr ? view->Window() : nullptr;
    assert((window == nullptr || !window->IsLocked())
        && "a saver's semaphore taken while holding its window's lock (Stop() under the lock?)");
    return acquire_sem(sem);
}

} // namespace

BlanketModule::Saver::Saver(BlanketModule* module, BView* view, bigtime_t tickInterval)
    : view(view)
    , tickThread(-1)
    , tickSem(-1)
    , tickInterval(tickInterval)
{ }

BlanketModule::Saver::~Saver() { }

void BlanketModule::Saver::Begin()
{
    // Bring the saver's window to the front and give it the focus: the saver must cover what is
    // on screen, and the key press or mouse move that ends it must reach its window.
    BWindow* window = view != nullptr ? view->Window() : nullptr;
    if (window != nullptr)
        window->Activate();
}

void BlanketModule::Saver::Tick() { }

void BlanketModule::Saver::Start()
{
    // The semaphore exists before the thread. Neither is checked: without a semaphore the thread
    // ends at its first acquire, and without a thread Stop() only deletes the semaphore.
    tickSem = create_sem(1, "SaverSem");
    tickThread = spawn_thread(TickEntry, "SaverTick", B_LOW_PRIORITY, this);
    resume_thread(tickThread);
}

void BlanketModule::Saver::Stop()
{
    // Taking the semaphore waits for the work of the cycle in progress, never for a pause;
    // deleting it makes the thread's next acquire fail, and the thread ends after its pause.
    acquire_before_window_lock(tickSem, view);
    delete_sem(tickSem);
    status_t result;
    wait_for_thread(tickThread, &result);
}

int32 BlanketModule::Saver::TickEntry(void* saver)
{
    return static_cast<Saver*>(saver)->TickLoop();
}

int32 BlanketModule::Saver::TickLoop()
{
    bool shown = false;

    // A Stop() that took the semaphore first ends the thread before Begin().
    if (acquire_before_window_lock(tickSem, view) != B_OK)
        return 0;
    try {
        Begin();
    } catch (...) {
        // A hook's exception must not end the thread holding the semaphore.
    }
    release_sem(tickSem);

    // Waiting phase: until the window is first seen showing. A failed acquire falls through to
    // the ticking phase's acquire, which fails too and ends the thread.
    // The window is looked up anew for every lock: the view may change windows while the saver
    // runs. A view without a window counts as a failed lock.
    while (!shown && acquire_before_window_lock(tickSem, view) == B_OK) {
        {
            ViewWindowLocker locker(view);
            if (BWindow* window = locker.Window())
                shown = !window->IsHidden();
        }
        release_sem(tickSem);
        snooze(tickInterval);
    }

    // Ticking phase: hiding the window again does not stop the ticks.
    while (acquire_before_window_lock(tickSem, view) == B_OK) {
        {
            ViewWindowLocker locker(view);
            if (locker.IsLocked()) {
                try {
                    Tick();
                } catch (...) {
                    // As above: the window and the semaphore are released all the same.
                }
            }
        }
        release_sem(tickSem);
        snooze(tickInterval);
    }
    return 0;
}

// A test add-on for saverhost's stop watchdog, built on the platform alone: one of its calls takes
// too long, as a module with a lost wake-up or a dead lock would.
//
// HANGING_ADDON_IN names the call: "stop_saving" or "stop_config" (waits for its worker thread,
// which never ends), "load" (a static initialiser), "initialize", "start_saving", "start_config"
// or "cleanup" (waits on a semaphore nobody releases) or "view" (the destructor of a view it added
// to the host's view waits on that semaphore) or "lock" (a thread it starts takes the window's lock
// and keeps it; the start returns once it has). HANGING_ADDON_FOR_MS=N makes that call return after
// N milliseconds instead of never; the worker counts the time of its naps, each at most 20 ms, so
// that time the process spends stopped does not count. HANGING_ADDON_ENTERED=FILE creates FILE
// when the named call begins. Without a knob every call returns at once.
// The settings it hands back hold "class" "HangingAddon" and "runs", one more than it was given.
#include "ModuleEntryPoints.h"
#include "app/BMessage.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define HANGING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr bigtime_t kNap = 2000;

int32 gRuns = 0;
thread_id gWorker = -1;
thread_id gLocker = -1;
std::atomic<bool> gWorkerMayEnd { false };
std::atomic<bool> gWorkerStuck { false };
sem_id gNever = -1;

bool hangs_in(const char* call)
{
    const char* in = std::getenv("HANGING_ADDON_IN");
    return in != nullptr && std::strcmp(in, call) == 0;
}

// -1 for never.
bigtime_t hang_time()
{
    const char* ms = std::getenv("HANGING_ADDON_FOR_MS");
    if (ms == nullptr || ms[0] == '\0')
        return -1;
    return bigtime_t(std::atoll(ms)) * 1000;
}

// Says that the call that is to hang has begun.
void enter(const char* call)
{
    const char* path = std::getenv("HANGING_ADDON_ENTERED");
    if (hangs_in(call) && path != nullptr) {
        if (FILE* file = std::fopen(path, "w"))
            std::fclose(file);
    }
}

// Blocks on a semaphore that is never released: for ever, or for hang_time().
void block()
{
    if (gNever < 0)
        gNever = create_sem(0, "HangingSem");
    bigtime_t time = hang_time();
    if (time < 0)
        acquire_sem(gNever);
    else
        acquire_sem_timeout(gNever, time);
}

// The hang of a call that is to hang.
void hang_in(const char* call)
{
    if (hangs_in(call)) {
        enter(call);
        block();
    }
}

int32 work(void*)
{
    bigtime_t slept = 0;
    for (;;) {
        const bigtime_t before = system_time();
        snooze(kNap);
        if (gWorkerMayEnd.load()) {
            // A stuck worker ignores the request; a slow one ends when its time is up. A nap
            // counts as long as it took (a loaded machine makes naps long), but never more than
            // a few naps (the process spent the rest stopped).
            bigtime_t time = hang_time();
            if (!gWorkerStuck.load() || (time >= 0 && slept >= time))
                return 0;
            slept += std::min(system_time() - before, 10 * kNap);
        }
    }
}

// Released once the locker holds the lock (or has found it cannot take it).
sem_id gLockTaken = -1;

// Holds the window's lock as a thread stuck in a drawing call would.
int32 hold_lock(void* data)
{
    BWindow* window = static_cast<BWindow*>(data);
    const bool locked = window->Lock();
    release_sem(gLockTaken);
    if (!locked)
        return 0;
    enter("lock");
    block();
    window->Unlock();
    return 0;
}

class StubbornView : public BView {
public:
    StubbornView()
        : BView(BRect(0, 0, 9, 9), "stubborn", B_FOLLOW_NONE, 0)
    { }
    ~StubbornView() override { hang_in("view"); }
};

void start(const char* call, BView* view)
{
    hang_in(call);
    if (gNever < 0)
        gNever = create_sem(0, "HangingSem");
    gWorkerMayEnd.store(false);
    gWorker = spawn_thread(work, "HangingWorker", B_NORMAL_PRIORITY, nullptr);
    resume_thread(gWorker);
    if (hangs_in("lock") && view->Window() != nullptr) {
        // The start returns with the lock held, so that the host's first frame waits for it
        // whenever the signal comes: no round of the host's loop can end before that.
        gLockTaken = create_sem(0, "HangingLockTaken");
        gLocker = spawn_thread(hold_lock, "HangingLocker", B_NORMAL_PRIORITY, view->Window());
        if (resume_thread(gLocker) == B_OK)
            acquire_sem(gLockTaken);
        delete_sem(gLockTaken);
    }
    if (hangs_in("view") && view->Window() != nullptr && view->Window()->Lock()) {
        view->AddChild(new StubbornView);
        view->Window()->Unlock();
    }
}

void stop(const char* call)
{
    enter(call);
    gWorkerStuck.store(hangs_in(call));
    gWorkerMayEnd.store(true);
    status_t result;
    wait_for_thread(gWorker, &result);
    gWorker = -1;
    if (gLocker >= 0) {
        wait_for_thread(gLocker, &result);
        gLocker = -1;
    }
}

// Runs when the host loads the add-on.
__attribute__((constructor)) void load()
{
    hang_in("load");
}

} // namespace

HANGING_EXPORT void module_initialize(void* settings)
{
    hang_in("initialize");
    if (settings != nullptr) {
        BMessage archive;
        if (archive.Unflatten(static_cast<const char*>(settings)) == B_OK)
            archive.FindInt32("runs", &gRuns);
        std::free(settings);
    }
}

HANGING_EXPORT void module_cleanup(void** outSettings, int32* outSize)
{
    *outSettings = nullptr;
    *outSize = 0;
    hang_in("cleanup");
    // The view's destructor runs after this, when the host closes the window.
    if (!hangs_in("view")) {
        delete_sem(gNever);
        gNever = -1;
    }

    BMessage message;
    message.AddString("class", "HangingAddon");
    message.AddInt32("runs", gRuns + 1);
    ssize_t size = message.FlattenedSize();
    char* buffer = static_cast<char*>(std::malloc(size_t(size)));
    if (buffer == nullptr || message.Flatten(buffer, size) != B_OK) {
        std::free(buffer);
        return;
    }
    *outSettings = buffer;
    *outSize = int32(size);
}

HANGING_EXPORT void module_start_saving(BView* view)
{
    start("start_saving", view);
}

HANGING_EXPORT void module_stop_saving()
{
    stop("stop_saving");
}

HANGING_EXPORT void module_start_config(BView* view)
{
    start("start_config", view);
}

HANGING_EXPORT void module_stop_config()
{
    stop("stop_config");
}

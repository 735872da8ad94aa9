// A test add-on for saverhost's stop watchdog, built on the platform alone: one of its calls takes
// too long, as a module with a lost wake-up or a dead lock would.
//
// HANGING_ADDON_IN names the call: "stop_saving" or "stop_config" (waits for its worker thread,
// which never ends), "cleanup" (waits on a semaphore nobody releases) or "view" (the destructor of
// a view it added to the host's view waits on that semaphore). HANGING_ADDON_FOR_MS=N makes that
// call return after N milliseconds instead of never. Without a knob every call returns at once.
// The settings it hands back hold "class" "HangingAddon" and "runs", one more than it was given.
#include "ModuleEntryPoints.h"
#include "app/BMessage.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#define HANGING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32 gRuns = 0;
thread_id gWorker = -1;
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

// Blocks on a semaphore that is never released: for ever, or for hang_time().
void block()
{
    bigtime_t time = hang_time();
    if (time < 0)
        acquire_sem(gNever);
    else
        acquire_sem_timeout(gNever, time);
}

int32 work(void*)
{
    bigtime_t asked = -1;
    for (;;) {
        if (gWorkerMayEnd.load()) {
            // A stuck worker ignores the request; a slow one ends when its time is up.
            if (asked < 0)
                asked = system_time();
            bigtime_t time = hang_time();
            if (!gWorkerStuck.load() || (time >= 0 && system_time() - asked >= time))
                return 0;
        }
        snooze(2000);
    }
}

class StubbornView : public BView {
public:
    StubbornView()
        : BView(BRect(0, 0, 9, 9), "stubborn", B_FOLLOW_NONE, 0)
    { }
    ~StubbornView() override { block(); }
};

void start(BView* view)
{
    gNever = create_sem(0, "HangingSem");
    gWorkerMayEnd.store(false);
    gWorker = spawn_thread(work, "HangingWorker", B_NORMAL_PRIORITY, nullptr);
    resume_thread(gWorker);
    if (hangs_in("view") && view->Window() != nullptr && view->Window()->Lock()) {
        view->AddChild(new StubbornView);
        view->Window()->Unlock();
    }
}

void stop(const char* call)
{
    gWorkerStuck.store(hangs_in(call));
    gWorkerMayEnd.store(true);
    status_t result;
    wait_for_thread(gWorker, &result);
    gWorker = -1;
}

} // namespace

HANGING_EXPORT void module_initialize(void* settings)
{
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
    if (hangs_in("cleanup"))
        block();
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
    start(view);
}

HANGING_EXPORT void module_stop_saving()
{
    stop("stop_saving");
}

HANGING_EXPORT void module_start_config(BView* view)
{
    start(view);
}

HANGING_EXPORT void module_stop_config()
{
    stop("stop_config");
}

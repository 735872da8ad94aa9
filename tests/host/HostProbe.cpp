// A test add-on for saverhost, built on the platform alone (no framework): it paints a known
// colour, checks how the host calls it, and reports what it saw through the settings the host
// keeps. The settings it hands back hold "class" "HostProbe", "runs" (one more than it was given),
// "had_settings", the calls in order ("calls") and facts about the host's view and lock.
//
// Environment knobs: HOST_PROBE_READY=FILE creates FILE once the first paint is done;
// HOST_PROBE_CLEANED=FILE creates FILE when module_cleanup is about to return its settings, that
// is just before the host writes them; HOST_PROBE_CLEANUP_NOTHING=1 hands back no settings;
// HOST_PROBE_PAD=N makes them N bytes larger; HOST_PROBE_LEAK=1 leaves its thread running after the
// stop; HOST_PROBE_CLEANUP_GARBAGE=N hands back N bytes that are not a flattened message;
// HOST_PROBE_CLEANUP_SIZE=N hands back the size N with its settings (or with nothing).
#include "ModuleEntryPoints.h"
#include "app/BMessage.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr rgb_color kPaint = { 10, 200, 30, 255 };
// Unpainted around the painted part, so the host view's own colour shows.
constexpr float kBorder = 8;

struct ProbeState {
    int32 runs = 0;
    bool hadSettings = false;
    std::vector<std::string> calls;
    BMessage facts;
    sem_id sem = -1;
};

ProbeState* gState = nullptr;
// The painter's; never freed, so that a leaked painter touches nothing that goes away.
std::atomic<BView*> gView { nullptr };
std::atomic<bool> gStopPainting { false };
thread_id gPainter = -1;

bool env_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

int32 pack(rgb_color c)
{
    return int32((uint32(c.red) << 24) | (uint32(c.green) << 16) | (uint32(c.blue) << 8) | c.alpha);
}

void look_at_view(const std::string& when, BView* view)
{
    BMessage& f = gState->facts;
    BWindow* window = view ? view->Window() : nullptr;
    f.AddBool((when + "_in_window").c_str(), window != nullptr);
    if (window == nullptr)
        return;
    f.AddBool((when + "_window_shown").c_str(), !window->IsHidden());
    // The host must not hold the lock across a start or a stop.
    f.AddBool((when + "_host_held_lock").c_str(), window->IsLocked());
    if (!window->Lock())
        return;
    BRect bounds = view->Bounds();
    f.AddInt32((when + "_width").c_str(), int32(bounds.Width()) + 1);
    f.AddInt32((when + "_height").c_str(), int32(bounds.Height()) + 1);
    f.AddInt32((when + "_view_color").c_str(), pack(view->ViewColor()));
    f.AddInt32((when + "_resizing_mode").c_str(), int32(view->ResizingMode()));
    f.AddBool((when + "_is_top_view").c_str(), view->Parent() == nullptr);
    window->Unlock();
}

int32 paint(void*)
{
    bool announced = false;
    while (!gStopPainting.load()) {
        BView* view = gView.load();
        BWindow* window = view->Window();
        if (window != nullptr && window->Lock()) {
            BRect area = view->Bounds();
            area.InsetBy(kBorder, kBorder);
            view->SetHighColor(kPaint);
            view->FillRect(area);
            window->Unlock();
            if (!announced) {
                announced = true;
                if (const char* ready = std::getenv("HOST_PROBE_READY")) {
                    if (FILE* file = std::fopen(ready, "w"))
                        std::fclose(file);
                }
            }
        }
        snooze(5000);
    }
    // A leaked painter stays in this library's code, touching nothing.
    while (env_set("HOST_PROBE_LEAK"))
        snooze(10000);
    return 0;
}

void start(const char* call, BView* view)
{
    if (gState == nullptr)
        return;
    gState->calls.push_back(call);
    look_at_view(call, view);
    gState->sem = create_sem(0, "ProbeSem");
    gView.store(view);
    gStopPainting.store(false);
    gPainter = spawn_thread(paint, "ProbePainter", B_NORMAL_PRIORITY, nullptr);
    resume_thread(gPainter);
}

void stop(const char* call)
{
    if (gState == nullptr)
        return;
    gState->calls.push_back(call);
    look_at_view(call, gView.load());
    gStopPainting.store(true);
    if (!env_set("HOST_PROBE_LEAK")) {
        status_t result;
        wait_for_thread(gPainter, &result);
        delete_sem(gState->sem);
    }
    gPainter = -1;
}

} // namespace

PROBE_EXPORT void module_initialize(void* settings)
{
    gState = new ProbeState;
    gState->calls.push_back("initialize");
    if (settings != nullptr) {
        BMessage archive;
        if (archive.Unflatten(static_cast<const char*>(settings)) == B_OK) {
            gState->hadSettings = true;
            archive.FindInt32("runs", &gState->runs);
        }
        std::free(settings);
    }
}

PROBE_EXPORT void module_cleanup(void** outSettings, int32* outSize)
{
    *outSettings = nullptr;
    *outSize = 0;
    if (gState == nullptr)
        return;
    gState->calls.push_back("cleanup");

    BMessage message = gState->facts;
    message.AddString("class", "HostProbe");
    message.AddInt32("runs", gState->runs + 1);
    message.AddBool("had_settings", gState->hadSettings);
    if (const char* pad = std::getenv("HOST_PROBE_PAD"))
        message.AddString("padding", std::string(size_t(std::atoi(pad)), 'p').c_str());
    for (const std::string& call : gState->calls)
        message.AddString("calls", call.c_str());
    delete gState;
    gState = nullptr;

    // The size handed back, whatever the buffer is.
    const char* handedSize = std::getenv("HOST_PROBE_CLEANUP_SIZE");
    if (env_set("HOST_PROBE_CLEANUP_NOTHING")) {
        if (handedSize != nullptr)
            *outSize = int32(std::atoi(handedSize));
        return;
    }
    if (const char* garbage = std::getenv("HOST_PROBE_CLEANUP_GARBAGE")) {
        size_t size = size_t(std::atoi(garbage));
        if (size > 0 && (*outSettings = std::malloc(size)) != nullptr) {
            std::memset(*outSettings, 0xa5, size);
            *outSize = int32(size);
        }
        return;
    }
    ssize_t size = message.FlattenedSize();
    char* buffer = static_cast<char*>(std::malloc(size_t(size)));
    if (buffer == nullptr || message.Flatten(buffer, size) != B_OK) {
        std::free(buffer);
        return;
    }
    *outSettings = buffer;
    *outSize = handedSize != nullptr ? int32(std::atoi(handedSize)) : int32(size);
    if (const char* cleaned = std::getenv("HOST_PROBE_CLEANED")) {
        if (FILE* file = std::fopen(cleaned, "w"))
            std::fclose(file);
    }
}

PROBE_EXPORT void module_start_saving(BView* view)
{
    start("start_saving", view);
}

PROBE_EXPORT void module_stop_saving()
{
    stop("stop_saving");
}

PROBE_EXPORT void module_start_config(BView* view)
{
    start("start_config", view);
}

PROBE_EXPORT void module_stop_config()
{
    stop("stop_config");
}

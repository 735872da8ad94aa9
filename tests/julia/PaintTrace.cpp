/*
 * Each replaced call compares its object with the traced window or view, appends an event to one
 * shared list on a match, and then or beforehand forwards to the platform's definition. A null
 * pointer matches no object, so recording is off until both are set. The mutex guards the list;
 * the pointers are atomic because painting threads read them without it.
 */
#include "PaintTrace.h"

#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace {

std::atomic<BLooper*> gWindow { nullptr };
std::atomic<BView*> gView { nullptr };
std::mutex gMutex;
std::vector<PaintEvent> gEvents;

void record(PaintEvent event)
{
    // Callers pass -1 as the thread; the calling thread's id replaces it here.
    event.thread = find_thread(nullptr);
    std::lock_guard<std::mutex> guard(gMutex);
    gEvents.push_back(event);
}

int32 levels_held()
{
    BLooper* window = gWindow.load();
    return window != nullptr ? window->CountLocks() : 0;
}

// The platform's definitions: the next ones after this program's in lookup order.
template <typename Function> Function platform_function(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

bool BLooper::Lock()
{
    static auto lock = platform_function<bool (*)(BLooper*)>("_ZN7BLooper4LockEv");
    const bool locked = lock(this);
    // Checked once the lock is taken: a first acquisition counts 1 and is logged, a nested one
    // counts 2 and is not.
    if (locked && this == gWindow.load() && CountLocks() == 1)
        record({ PaintEvent::kLock, -1, 1, {}, {}, {}, B_SOLID_HIGH });
    return locked;
}

void BLooper::Unlock()
{
    static auto unlock = platform_function<void (*)(BLooper*)>("_ZN7BLooper6UnlockEv");
    // Logged before the release, since afterwards another thread could take the lock and log that
    // first.
    if (this == gWindow.load() && CountLocks() == 1)
        record({ PaintEvent::kUnlock, -1, 1, {}, {}, {}, B_SOLID_HIGH });
    unlock(this);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
    static auto stroke = platform_function<void (*)(BView*, BPoint, BPoint, pattern)>(
        "_ZN5BView10StrokeLineE6BPointS0_7pattern");
    if (this == gView.load())
        record({ PaintEvent::kStrokeLine, -1, levels_held(), HighColor(), start, end, p });
    stroke(this, start, end, p);
}

void start_paint_trace(BWindow* window, BView* view)
{
    {
        std::lock_guard<std::mutex> guard(gMutex);
        gEvents.clear();
    }
    gView = view;
    gWindow = window;
}

void stop_paint_trace()
{
    gWindow = nullptr;
    gView = nullptr;
}

std::vector<PaintEvent> paint_trace()
{
    // Copied under the mutex because a painting thread may be appending.
    std::lock_guard<std::mutex> guard(gMutex);
    return gEvents;
}

RecordingView::RecordingView(BRect frame)
    : BView(frame, "recording", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
{ }

void RecordingView::SetHighColor(rgb_color color)
{
    if (this == gView.load())
        record({ PaintEvent::kSetHighColor, -1, levels_held(), color, {}, {}, B_SOLID_HIGH });
    BView::SetHighColor(color);
}

/*
 * Lets a test observe what other threads do: polling a condition, reading a pixel under the
 * window's lock, and taking snapshots of the platform's threads and semaphores. It also packs
 * messages into malloc'd buffers.
 */
#include "TestHelpers.h"

#include "app/BMessage.h"
#include "interface/BWindow.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <algorithm>
#include <cstdlib>

bool wait_until(const std::function<bool()>& predicate, bigtime_t timeout)
{
    bigtime_t deadline = system_time() + timeout;
    while (!predicate()) {
        // The predicate gets one last look, as it may have come true since the check above.
        if (system_time() >= deadline)
            return predicate();
        snooze(1000);
    }
    return true;
}

rgb_color pixel_at(BWindow* window, int32 x, int32 y)
{
    AutoLocker<BWindow> lock(window);
    if (!lock)
        return make_color(255, 0, 255);
    Framebuffer& pixels = window->Pixels();
    // Valid points run from 0 to Width() - 1 and Height() - 1; in a 64 pixel wide window x = 64 is
    // outside.
    if (x < 0 || y < 0 || x >= pixels.Width() || y >= pixels.Height())
        return make_color(255, 0, 255);
    return pixels.PixelAt(x, y);
}

std::vector<std::string> live_thread_names()
{
    std::vector<std::string> names;
    for (const thread_info& info : list_threads())
        names.push_back(info.name);
    return names;
}

std::vector<std::string> live_sem_names()
{
    std::vector<std::string> names;
    for (const sem_info& info : list_sems())
        names.push_back(info.name);
    return names;
}

int count_named(const std::vector<std::string>& names, const char* name)
{
    // Only whole names match, and duplicates each count.
    return int(std::count(names.begin(), names.end(), std::string(name)));
}

void* flatten_to_malloc(const BMessage& message, ssize_t* size)
{
    ssize_t length = message.FlattenedSize();
    // A zero or negative length allocates nothing and ends as a null buffer with size 0.
    void* buffer = length > 0 ? malloc(length) : nullptr;
    if (buffer != nullptr && message.Flatten(static_cast<char*>(buffer), length) != B_OK) {
        free(buffer);
        buffer = nullptr;
    }
    if (size != nullptr)
        *size = buffer != nullptr ? length : 0;
    // The caller owns the buffer and releases it with free.
    return buffer;
}

std::vector<int32> thread_priorities(const char* name)
{
    std::vector<int32> priorities;
    for (const thread_info& info : list_threads()) {
        if (info.name == name)
            priorities.push_back(info.priority);
    }
    // One entry per matching thread, so the result is empty when none has that name.
    return priorities;
}

/*
 * Stamps each spawn of the watched name into a fixed array before forwarding it, and copies the
 * filled part out on request.
 */
#include "SpawnLog.h"

#include "PlatformSpawnThread.h"
#include "kernel/Kernel.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<const char*> gName { nullptr };
std::atomic<int32> gCount { 0 };
std::atomic<bigtime_t> gTimes[kMaxSpawns];

} // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* argument)
{
    const char* watched = gName.load();
    if (watched != nullptr && name != nullptr && std::strcmp(name, watched) == 0) {
        const int32 index = gCount.load();
        // Once the array is full, further spawns still go ahead but leave no entry.
        if (index < kMaxSpawns) {
            // The time goes in before the count grows, so a reader stopping at the count finds the
            // slots below it filled.
            gTimes[index] = system_time();
            gCount.store(index + 1);
        }
    }
    return platform_spawn_thread(function, name, priority, argument);
}

void log_spawns(const char* name)
{
    gCount = 0;
    gName = name;
}

std::vector<bigtime_t> logged_spawns()
{
    std::vector<bigtime_t> times;
    for (int32 i = 0; i < gCount.load(); i++)
        times.push_back(gTimes[i].load());
    return times;
}

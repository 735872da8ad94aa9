#include "SpawnLog.h"

#include "kernel/Kernel.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<const char*> gName { nullptr };
std::atomic<int32> gCount { 0 };
std::atomic<bigtime_t> gTimes[kMaxSpawns];

using spawn_function = thread_id (*)(thread_func, const char*, int32, void*);

spawn_function platform_spawn_thread()
{
    // The platform's own definition: the next one after this program's in lookup order.
    static spawn_function function
        = reinterpret_cast<spawn_function>(dlsym(RTLD_NEXT, "_Z12spawn_threadPFiPvEPKciS_"));
    return function;
}

} // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* argument)
{
    const char* watched = gName.load();
    if (watched != nullptr && name != nullptr && std::strcmp(name, watched) == 0) {
        const int32 index = gCount.load();
        if (index < kMaxSpawns) {
            gTimes[index] = system_time();
            gCount.store(index + 1);
        }
    }
    return platform_spawn_thread()(function, name, priority, argument);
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

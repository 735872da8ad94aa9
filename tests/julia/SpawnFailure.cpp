#include "SpawnFailure.h"

#include "kernel/Kernel.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<const char*> gName { nullptr };
std::atomic<int32> gNth { 0 };
std::atomic<int32> gAttempts { 0 };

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
    if (watched != nullptr && name != nullptr && std::strcmp(name, watched) == 0
        && ++gAttempts == gNth.load())
        return B_NO_MORE_THREADS;
    return platform_spawn_thread()(function, name, priority, argument);
}

void fail_spawn(const char* name, int32 nth)
{
    gAttempts = 0;
    gNth = nth;
    gName = name;
}

int32 spawn_attempts()
{
    return gAttempts;
}

/*
 * Counts the spawns that carry the armed name and refuses the one whose number matches.
 */
#include "SpawnFailure.h"

#include "PlatformSpawnThread.h"
#include "kernel/Kernel.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<const char*> gName { nullptr };
std::atomic<int32> gNth { 0 };
std::atomic<int32> gAttempts { 0 };

} // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* argument)
{
    const char* watched = gName.load();
    // The count moves only on a name match: with nth 2, the first match passes, the second fails
    // and the third passes again.
    if (watched != nullptr && name != nullptr && std::strcmp(name, watched) == 0
        && ++gAttempts == gNth.load())
        return B_NO_MORE_THREADS;
    return platform_spawn_thread(function, name, priority, argument);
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

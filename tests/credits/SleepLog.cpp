#include "SleepLog.h"

#include "kernel/Kernel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<const char*> gName { nullptr };
std::atomic<int32> gCount { 0 };
std::atomic<bigtime_t> gAsked[kMaxSleeps];

// The platform's own snooze, the next definition after this program's.
status_t platform_snooze(bigtime_t microseconds)
{
    using snooze_function = status_t (*)(bigtime_t);
    static const snooze_function platform
        = reinterpret_cast<snooze_function>(dlsym(RTLD_NEXT, "_Z6snoozel"));
    return platform(microseconds);
}

} // namespace

status_t snooze(bigtime_t microseconds)
{
    const char* watched = gName.load();
    char name[16] = {};
    if (watched != nullptr && pthread_getname_np(pthread_self(), name, sizeof(name)) == 0
        && std::strcmp(name, watched) == 0) {
        const int32 index = gCount.fetch_add(1);
        if (index < kMaxSleeps)
            gAsked[index] = microseconds;
    }
    return platform_snooze(microseconds);
}

void log_sleeps(const char* name)
{
    gCount = 0;
    gName = name;
}

std::vector<bigtime_t> logged_sleeps()
{
    std::vector<bigtime_t> asked;
    const int32 count = std::min(gCount.load(), kMaxSleeps);
    for (int32 i = 0; i < count; i++)
        asked.push_back(gAsked[i].load());
    return asked;
}

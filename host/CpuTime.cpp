/*
 * Adds up the process's user and system CPU seconds from getrusage, or gives 0 on failure.
 */
#include "CpuTime.h"

#include <sys/resource.h>

double CpuTime::ProcessSeconds()
{
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

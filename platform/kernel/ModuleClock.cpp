/*
 * Adds one relaxed atomic offset, shared by the whole process, to the system clock's reading.
 */
#include "kernel/ModuleClock.h"

#include <atomic>

namespace {

std::atomic<time_t> gOffset { 0 };

} // namespace

void set_module_clock_offset(time_t seconds)
{
    gOffset.store(seconds, std::memory_order_relaxed);
}

time_t module_clock_offset()
{
    return gOffset.load(std::memory_order_relaxed);
}

extern "C" time_t __wrap_time(time_t* result)
{
    time_t now = time(nullptr);
    // A failed reading stays -1, unshifted by the offset.
    if (now != time_t(-1))
        now += module_clock_offset();
    if (result != nullptr)
        *result = now;
    return now;
}

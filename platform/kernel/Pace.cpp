/*
 * Turns a thread's charged picoseconds into a due time on the monotonic clock. The thread sleeps
 * when that lies far enough ahead. The state is in the caller's own tlSelf, so no lock is needed.
 */
#include "kernel/Pace.h"

#include "kernel/KernelWait.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int64 kPicosecondsPerNanosecond = 1000;
constexpr int64 kNanosecondsPerMicrosecond = 1000;

int64 monotonic_nanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

namespace kernel {

void settle_pace()
{
    ThreadSelf& self = tlSelf;
    const uint64 owed = self.paceOwed;
    // Whole nanoseconds move the due time; the rest stays owed, so nothing is lost to rounding.
    self.paceOwed = owed % kPicosecondsPerNanosecond;
    if (self.paceExempt)
        return;
    const int64 now = monotonic_nanoseconds();
    const int64 slack = kPaceSlack * kNanosecondsPerMicrosecond;
    const int64 longest = kPaceLongestWait * kNanosecondsPerMicrosecond;
    // Zero means never settled: the pace starts now. With 12 ms owed, a due time 50 ms behind is
    // lifted to 20 ms behind and ends 8 ms behind, so no sleep.
    int64 due = self.paceDue == 0 ? now : std::max(self.paceDue, now - slack);
    due = std::min(due + int64(owed / kPicosecondsPerNanosecond), now + longest);
    self.paceDue = due;
    const int64 ahead = due - now;
    if (ahead >= kPaceSlice * kNanosecondsPerMicrosecond)
        sleep_until(due / kNanosecondsPerMicrosecond, kWaitPace);
}

void exempt_from_pace()
{
    tlSelf.paceExempt = true;
}

} // namespace kernel

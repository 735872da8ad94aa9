#include "interface/DrawingPace.h"

#include "app/LooperThread.h"
#include "interface/ChangeSignal.h"
#include "kernel/KernelWait.h"

#include <algorithm>
#include <ctime>
#include <utility>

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

constinit thread_local DrawingPace::ThreadState DrawingPace::sThread
    __attribute__((tls_model("initial-exec"))) {};

bigtime_t DrawingPace::SweepTime(bigtime_t requested)
{
    return std::clamp<bigtime_t>(requested, 0, kSlowestSweep);
}

uint64 DrawingPace::CostOfCall(bigtime_t sweepTime, const PixelRect& placed)
{
    // Empty sides count as 1, which avoids dividing by zero. A 6 s sweep over 640 x 480 costs
    // 19531250 picoseconds a call, so the 52nd call reaches kSettleAt.
    const uint64 area = uint64(std::max(placed.Width(), 1)) * uint64(std::max(placed.Height(), 1));
    return uint64(sweepTime) * kPicosecondsPerMicrosecond / area;
}

void DrawingPace::Owe(ChangeSignal* changes)
{
    ThreadState& self = sThread;
    if (is_looper_thread()) {
        self.owed %= kPicosecondsPerNanosecond;
        if (changes != nullptr)
            changes->Announce();
        return;
    }
    self.waitUntil = SettleAt(&self, monotonic_nanoseconds());
    if (changes != nullptr && (self.waitUntil != 0 || !InRhythm()))
        changes->Announce();
    kernel::call_at_last_unlock(&Settle);
}

void DrawingPace::Settle()
{
    const int64 until = std::exchange(sThread.waitUntil, 0);
    if (until != 0)
        kernel::sleep_until(until / kNanosecondsPerMicrosecond, kernel::kWaitPace);
}

int64 DrawingPace::SettleAt(ThreadState* self, int64 now)
{
    const uint64 owed = self->owed;
    // Whole nanoseconds move the due time; the rest stays owed, so nothing is lost to rounding.
    self->owed = owed % kPicosecondsPerNanosecond;
    const int64 slack = kSlack * kNanosecondsPerMicrosecond;
    const int64 longest = kLongestWait * kNanosecondsPerMicrosecond;
    int64 due = self->due == 0 ? now : std::max(self->due, now - slack);
    due = std::min(due + int64(owed / kPicosecondsPerNanosecond), now + longest);
    self->due = due;
    const int64 slice = kSlice * kNanosecondsPerMicrosecond;
    if (due - self->lastBeat < slice || due - now < slice / 2)
        return 0;
    // On the rhythm's beat, not where this wait happens to end, so that the overshoot of one step
    // does not shift the next; after a stall the rhythm starts again from here.
    self->lastBeat = due - self->lastBeat < 2 * slice ? self->lastBeat + slice : due;
    return due;
}

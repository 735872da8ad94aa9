// A thread's pace: work done under the platform's locks can be charged to the thread as time, and
// once the thread holds no lock any more (after its outermost Unlock) it waits until the time
// charged so far is due. The window's drawing calls are what is charged (see BWindow.h).
//
// Contract:
// - Charges are kept per thread, in picoseconds. They are settled only after the last platform
//   lock the thread held is released, and only once at least kPaceSettleAt is owed, so a thread
//   that is charged a little at a time reads the clock once a millisecond of work, not per call.
// - Settling moves the thread's due time on by what is owed; the thread sleeps when its due time
//   is kPaceSlice or more ahead of the clock, so waits come in slices, never a sleep per call.
// - No catch-up: a due time more than kPaceSlack behind the clock (the thread was stopped, the
//   machine was busy, or the thread simply worked slower than its pace) is brought up to that
//   mark, so after a stall the thread draws at most kPaceSlack ahead of its pace.
// - A single wait lasts at most kPaceLongestWait; what a thread was charged beyond that in one go
//   is forgiven. Whoever waits for a paced thread (a saver's Stop waits for its tick thread's
//   cycle) so waits no longer than that for the pace.
// - The wait is a kill point like snooze: a thread killed while it waits ends at once.
// - A thread made exempt (a looper's own thread) is charged but never waits.
#pragma once

#include "kernel/ThreadSelf.h"
#include "support/Types.h"

namespace kernel {

constexpr uint64 kPicosecondsPerMicrosecond = 1000000;
constexpr uint64 kPaceSettleAt = 1000 * kPicosecondsPerMicrosecond; // 1 ms
constexpr bigtime_t kPaceSlice = 10000; // microseconds
constexpr bigtime_t kPaceSlack = 20000;
constexpr bigtime_t kPaceLongestWait = 25000;

inline void charge_pace(uint64 picoseconds)
{
    // Unpaced drawing (most of it, and every benchmark) touches no thread-local state.
    if (picoseconds != 0) [[unlikely]]
        tlSelf.paceOwed += picoseconds;
}

inline bool pace_owed()
{
    return tlSelf.paceOwed >= kPaceSettleAt;
}

// Called with no platform lock held: waits, as the contract says, for what is owed.
void settle_pace();

// The calling thread is charged but never waits, from now until it ends.
void exempt_from_pace();

} // namespace kernel

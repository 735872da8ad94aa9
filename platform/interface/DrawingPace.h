// The drawing pace, whole: what a drawing call costs, charging it to the drawing thread, and the
// wait that holds the thread to its pace. Internal to the platform (BWindow::SetDrawingPace is
// the public face).
//
// Contract:
// - The cost: a window's sweep time over the area in pixels of the view drawn into, per drawing
//   call, whatever it paints; so a picture painted one call a pixel takes the sweep time to
//   cross its view, whatever the view's size. Kept per thread, in picoseconds.
// - Settling: once at least kSettleAt is owed, the thread settles, reading the clock once a
//   millisecond of work, not per call; it waits after its outermost Unlock, holding no window
//   lock (the kernel's last-unlock hook), so others get the lock while it waits. A thread about
//   to wait, or one that is not drawing in rhythm, announces the changes it made to the window it
//   draws into (ChangeSignal), under that window's lock.
// - Settling moves the thread's due time on by what is owed. The thread waits (until its due
//   time) once that has reached the next beat, kSlice after the last, and is at least half a slice
//   ahead of the clock: so waits come in slices, never a sleep per call, and on a steady beat
//   whatever the drawing in between took, so that a picture grows in even steps (after a stall the
//   beats start again). The longer the slice, the fewer times a paced thread wakes (30 times a
//   second); the shorter, the smaller the step a picture takes on screen between them.
// - No catch-up: a due time more than kSlack behind the clock (the thread was stopped, the machine
//   was busy, or the thread simply worked slower than its pace) is brought up to that mark, so
//   after a stall the thread draws at most kSlack ahead of its pace.
// - A single wait lasts at most kLongestWait; what a thread was charged beyond that in one go is
//   forgiven. Whoever waits for a paced thread (a saver's Stop waits for its tick thread's cycle)
//   so waits no longer than that for the pace.
// - The wait is a kill point like snooze: a thread killed while it waits ends at once.
// - A looper's own thread (a window's, which draws in Draw() and redraws) is charged but never
//   waits: it delivers everyone's messages.
#pragma once

#include "interface/Framebuffer.h"
#include "kernel/ThreadSelf.h"
#include "support/Types.h"

class ChangeSignal;

class DrawingPace {
public:
    // What saverhost gives a window unless told otherwise, and the longest it offers (seconds).
    static constexpr double kDefaultSweepSeconds = 6;
    static constexpr double kLongestOfferedSweepSeconds = 30;
    // Longer sweep times are taken as this one (microseconds, a day): the cost of a call must fit
    // 64 bits of picoseconds.
    static constexpr bigtime_t kSlowestSweep = 86400LL * 1000000;

    static constexpr uint64 kPicosecondsPerMicrosecond = 1000000;
    static constexpr uint64 kSettleAt = 1000 * kPicosecondsPerMicrosecond; // 1 ms
    // A thirtieth of a second: a step every other frame of a 60 Hz screen (microseconds).
    static constexpr bigtime_t kSlice = 33333;
    static constexpr bigtime_t kSlack = 20000;
    static constexpr bigtime_t kLongestWait = 45000;
    static_assert(kLongestWait > kSlice, "a thread must be able to get a slice ahead");

    // The sweep time a window keeps when asked for `requested` microseconds: negative ones count
    // as unpaced (0), and none is slower than kSlowestSweep.
    static bigtime_t SweepTime(bigtime_t requested);
    // What one drawing call costs in a view that covers `placed` (window pixels, before
    // clipping) of a window paced at `sweepTime` microseconds; 0 for an unpaced window.
    static uint64 CostOfCall(bigtime_t sweepTime, const PixelRect& placed);

    // Charges the calling thread, which holds the lock of the window whose `changes` these are;
    // it settles as the contract says.
    static void Charge(uint64 picoseconds, ChangeSignal* changes = nullptr)
    {
        // Unpaced drawing (most of it, and every benchmark) touches no thread-local state.
        if (picoseconds != 0) [[unlikely]] {
            ThreadState& self = sThread;
            self.owed += picoseconds;
            if (self.owed >= kSettleAt)
                Owe(changes);
        }
    }

    // The calling thread waits for its pace on the beat, and has not lost it since: it will wait
    // again within a slice of drawing.
    static bool InRhythm()
    {
        const ThreadState& self = sThread;
        return self.lastBeat != 0 && self.due - self.lastBeat < 2 * kSlice * 1000;
    }

    struct ThreadState {
        // Picoseconds charged and not yet settled.
        uint64 owed;
        // The monotonic time in nanoseconds at which what was settled is due (0: nothing yet).
        int64 due;
        // The beat of the thread's last wait, on its due time's scale (0: none yet).
        int64 lastBeat;
        // Settled and not yet waited for: the time to wait until after the Unlock (0: none).
        int64 waitUntil;
    };
    // Settling's rule apart from the clock and the wait: settles what `state` owes at `now`
    // (monotonic nanoseconds) and returns the time to wait until, or 0 for no wait. Tests drive
    // it with a clock of their own.
    static int64 SettleAt(ThreadState* state, int64 now);

private:
    // Under the window's lock: settles what is owed, announcing `changes` as the contract says,
    // and leaves the wait for after the Unlock.
    static void Owe(ChangeSignal* changes);
    // With no window lock held: waits, as the contract says, for what was settled.
    static void Settle();

    static constinit thread_local ThreadState sThread __attribute__((tls_model("initial-exec")));
};

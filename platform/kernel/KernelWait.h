// How the kernel's blocking calls wait: on a node in the object's queue, sleeping on the calling
// thread's own parker, so that kill_thread can wake them wherever they are.
#pragma once

#include "kernel/Parker.h"
#include "kernel/ThreadSelf.h"
#include "kernel/WaitQueue.h"
#include "support/Types.h"

#include <ctime>

namespace kernel {

// Why a spawned thread is blocked, for diagnostics and tests (see KernelDebug.h).
enum WaitState : int32 {
    kNotWaiting = 0,
    kWaitSuspended,
    kWaitSemaphore,
    kWaitSnooze,
    kWaitThread,
    kWaitLock,
    kWaitPace,
};

// What wait_for_node returns besides a node status.
enum : uint32 { kWaitInterrupted = 100, kWaitTimedOut };

// system_time() without its kill point, for the kernel's own waits.
inline bigtime_t monotonic_now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The calling thread's parker, made on first use for threads the platform did not start.
Parker* current_parker();

void set_wait_state(WaitState state);

// Waits until the node completes (returns its status), the thread is killed (kWaitInterrupted)
// or the deadline passes (kWaitTimedOut; a negative deadline means none). Spins for up to
// `spin` microseconds before it sleeps. The node's parker must be the calling thread's.
uint32 wait_for_node(WaitNode& node, bigtime_t deadline, bigtime_t spin = 0);

// Sleeps until the monotonic deadline, showing `state`; a kill point, as snooze is (B_INTERRUPTED
// for a killed thread that holds a lock and so cannot end yet).
status_t sleep_until(bigtime_t deadline, WaitState state);

} // namespace kernel

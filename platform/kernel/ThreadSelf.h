// What the platform knows about the calling thread, and the kill points built on it.
//
// Every thread has one ThreadSelf in static TLS; its address is the thread's identity as a lock
// owner. Spawned threads also have a ThreadRecord; threads the platform did not start (the host's
// main thread, say) have none, can never be killed, and get a parker when they first wait.
//
// Kept small: the window lock's inline fast paths include it.
#pragma once

#include "support/Types.h"

#include <atomic>

struct Parker;
struct ThreadRecord;

struct ThreadSelf {
    // Set by kill_thread; read at every kill point (a single TLS load).
    std::atomic<bool> killed { false };
    // Levels of platform locks held, over all locks: a killed thread ends only at zero.
    int32 heldLocks = 0;
    ThreadRecord* record = nullptr;
    Parker* parker = nullptr;
    // The pace (Pace.h): picoseconds charged and not yet settled, the monotonic time in
    // nanoseconds at which what was settled is due (0: nothing settled yet), and whether the
    // thread never waits.
    uint64 paceOwed = 0;
    int64 paceDue = 0;
    bool paceExempt = false;
};

extern constinit thread_local ThreadSelf tlSelf __attribute__((tls_model("initial-exec")));

namespace kernel {

inline bool kill_pending()
{
    return tlSelf.killed.load(std::memory_order_relaxed);
}

inline bool must_end()
{
    return kill_pending() && tlSelf.heldLocks == 0;
}

// Abandons the calling (killed) thread's frames and ends it in its entry function. The caller
// holds no mutex and no object of its own frames needs destroying.
[[noreturn]] void end_killed_thread();

inline void kill_point()
{
    if (must_end()) [[unlikely]]
        end_killed_thread();
}

} // namespace kernel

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
struct WaitNode;

struct ThreadSelf {
    // Set by kill_thread; read at every kill point (a single TLS load).
    std::atomic<bool> killed { false };
    // Levels of platform locks held, over all locks: a killed thread ends only at zero.
    int32 heldLocks = 0;
    ThreadRecord* record = nullptr;
    Parker* parker = nullptr;
    // Run once, then cleared, when the thread next releases its last platform lock (see
    // call_at_last_unlock).
    void (*lastUnlockHook)() = nullptr;
    // For the lock-order checks of debug builds (LockOrder.h): while the thread is queued for a
    // lock, that lock's owner and the thread's place in the queue; while it waits for a thread to
    // end holding a lock, that thread.
    std::atomic<const ThreadSelf*> awaitedOwner { nullptr };
    std::atomic<const WaitNode*> awaitedLockNode { nullptr };
    std::atomic<const ThreadSelf*> awaitedThread { nullptr };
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

// Has `hook` run on the calling thread after its next outermost Unlock, holding no platform lock
// (not at all when that Unlock ends a killed thread). One hook at a time: a later call replaces
// one that has not run yet.
inline void call_at_last_unlock(void (*hook)())
{
    tlSelf.lastUnlockHook = hook;
}

// Runs and clears the calling thread's last-unlock hook; for the lock's Unlock.
void run_last_unlock_hook();

} // namespace kernel

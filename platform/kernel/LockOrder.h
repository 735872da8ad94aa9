// The lock-order checks of debug builds: a thread that waits for another to end
// (wait_for_thread) while holding a platform lock must not be what that thread waits for, or
// neither ever goes on. Both sides of the wait say what they wait for before they sleep and look
// at the other side, so whichever comes second stops on an assertion, with no lock of its own and
// whatever the order in which the two arrive. Release builds check nothing.
//
// Waiting for a thread under a lock is fine in itself (a saver's tick collects its finished
// render thread with the window locked); it is waiting for one that wants that lock that is not.
#pragma once

#include "kernel/ThreadSelf.h"

#include <cassert>

namespace kernel {

// Before the calling thread sleeps in the queue of a lock held by `owner` (may be null).
inline void note_waiting_for_lock(const ThreadSelf* owner)
{
#ifndef NDEBUG
    tlSelf.awaitedOwner.store(owner, std::memory_order_seq_cst);
    assert((owner == nullptr || owner->awaitedThread.load(std::memory_order_seq_cst) != &tlSelf)
        && "a thread waits for a lock whose owner waits for it to end (wait_for_thread "
           "while holding the lock)");
#else
    (void)owner;
#endif
}

inline void note_lock_wait_over()
{
#ifndef NDEBUG
    tlSelf.awaitedOwner.store(nullptr, std::memory_order_relaxed);
#endif
}

// Before the calling thread sleeps until `target` (may be null) ends.
inline void note_waiting_for_thread(const ThreadSelf* target)
{
#ifndef NDEBUG
    if (tlSelf.heldLocks == 0 || target == nullptr)
        return;
    tlSelf.awaitedThread.store(target, std::memory_order_seq_cst);
    assert(target->awaitedOwner.load(std::memory_order_seq_cst) != &tlSelf
        && "wait_for_thread while holding a lock that the thread waited for is waiting for");
#else
    (void)target;
#endif
}

inline void note_thread_wait_over()
{
#ifndef NDEBUG
    tlSelf.awaitedThread.store(nullptr, std::memory_order_relaxed);
#endif
}

} // namespace kernel

// The lock-order checks of debug builds: a thread that waits for another to end
// (wait_for_thread) while holding a platform lock must not be what that thread waits for, or
// neither ever goes on. Both sides say what they wait for before they sleep, then look at the
// other side, so whichever of the two comes second stops on an assertion, in either order. A wait
// that is already over (the lock closed or handed over, the thread not yet awake) or that a kill
// ends does not count. Release builds check nothing.
//
// Waiting for a thread under a lock is fine in itself (a saver's tick collects its finished
// render thread with the window locked); it is waiting for one that wants that lock that is not.
#pragma once

#include "kernel/ThreadSelf.h"
#include "kernel/WaitNode.h"

#include <cassert>

namespace kernel {

// Before the calling thread sleeps on `node` in the queue of a lock held by `owner` (may be
// null, when it has only just been taken). The owner holds the lock, so it cannot end meanwhile.
inline void note_waiting_for_lock(const ThreadSelf* owner, const WaitNode* node)
{
#ifndef NDEBUG
    tlSelf.awaitedLockNode.store(node, std::memory_order_seq_cst);
    tlSelf.awaitedOwner.store(owner, std::memory_order_seq_cst);
    assert((owner == nullptr || owner->killed.load(std::memory_order_relaxed)
               || owner->awaitedThread.load(std::memory_order_seq_cst) != &tlSelf)
        && "a thread waits for a lock whose owner waits for it to end (wait_for_thread "
           "while holding the lock)");
#else
    (void)owner;
    (void)node;
#endif
}

inline void note_lock_wait_over()
{
#ifndef NDEBUG
    tlSelf.awaitedLockNode.store(nullptr, std::memory_order_seq_cst);
    tlSelf.awaitedOwner.store(nullptr, std::memory_order_relaxed);
#endif
}

// Before the calling thread sleeps until `target` (may be null) ends; `killed`: the target has
// been killed. Called under the thread table's lock, so the target's own state stays.
inline void note_waiting_for_thread(const ThreadSelf* target, bool killed)
{
#ifndef NDEBUG
    if (tlSelf.heldLocks == 0 || target == nullptr || killed)
        return;
    tlSelf.awaitedThread.store(target, std::memory_order_seq_cst);
    if (target->awaitedOwner.load(std::memory_order_seq_cst) != &tlSelf)
        return;
    // Still queued? Its node is on its stack while it waits; the second look makes sure the wait
    // did not end (and the node go) while the status was read.
    const WaitNode* node = target->awaitedLockNode.load(std::memory_order_seq_cst);
    const bool queued = node != nullptr
        && node->status.load(std::memory_order_seq_cst) == WaitNode::kWaiting
        && target->awaitedLockNode.load(std::memory_order_seq_cst) == node;
    assert(!queued
        && "wait_for_thread while holding a lock that the thread waited for is waiting for");
#else
    (void)target;
    (void)killed;
#endif
}

inline void note_thread_wait_over()
{
#ifndef NDEBUG
    tlSelf.awaitedThread.store(nullptr, std::memory_order_relaxed);
#endif
}

} // namespace kernel

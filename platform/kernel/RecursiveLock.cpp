// The window lock's slow paths; the fast ones are inline in the header.
#include "kernel/RecursiveLock.h"

#include "kernel/AsymmetricFence.h"
#include "kernel/KernelWait.h"
#include "kernel/LockOrder.h"
#include "kernel/WaitQueue.h"

#include <mutex>

namespace {

// How long a waiter spins before it sleeps: longer than the lock is usually held (a pixel), far
// shorter than what a futex sleep and wake-up cost the sleeper.
constexpr bigtime_t kSpinMicroseconds = 20;

} // namespace

// The queue of waiters, oldest first. The releaser hands the lock to the oldest directly, so it
// never looks free while anyone waits and a thread relocking in a tight loop queues behind them.
struct RecursiveLock::Impl {
    std::mutex lock;
    WaitQueue waiters;
};

RecursiveLock::RecursiveLock(Fences fences)
    : fImpl(new Impl)
{
    if (fences == Fences::kSymmetric || !kernel::asymmetric_fence_available())
        fSlowUnlock.store(kAlwaysSlow, std::memory_order_relaxed);
}

RecursiveLock::~RecursiveLock()
{
    delete fImpl;
}

bool RecursiveLock::GrantToOldest()
{
    if (fImpl->waiters.IsEmpty())
        return false;
    uint32 state = 0;
    if (!fState.compare_exchange_strong(
            state, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
        return false; // taken: its next owner hands it over
    WaitNode* next = fImpl->waiters.PopFront();
    if (fImpl->waiters.IsEmpty())
        fSlowUnlock.fetch_and(~kQueued, std::memory_order_relaxed);
    next->Complete(WaitNode::kGranted);
    return true;
}

void RecursiveLock::HandOver()
{
    if (fSlowUnlock.load(std::memory_order_relaxed) & kAlwaysSlow) {
        // No waiter's fence to rely on: the releaser fences between freeing and looking.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!(fSlowUnlock.load(std::memory_order_relaxed) & kQueued))
            return;
    }
    std::lock_guard guard(fImpl->lock);
    GrantToOldest();
}

bool RecursiveLock::LockSlow()
{
    ThreadSelf& self = tlSelf;
    if (self.killed.load(std::memory_order_relaxed)) {
        kernel::kill_point();
        // A killed thread finishes what it does under its locks, but takes no new one.
        if (fOwner.load(std::memory_order_relaxed) == &self
            && !fClosed.load(std::memory_order_relaxed)) {
            fDepth++;
            self.heldLocks++;
            return true;
        }
        return false;
    }

    // Nothing in this frame needs destroying (the node is trivial), so a kill may end the thread
    // from here once it has left the queue.
    WaitNode node(kernel::current_parker());
    node.parker->Reset();
    bool queued = false;
    {
        std::lock_guard guard(fImpl->lock);
        if (fClosed.load(std::memory_order_relaxed))
            return false;
        uint32 state = 0;
        const bool free = fState.compare_exchange_strong(
            state, kLocked, std::memory_order_acquire, std::memory_order_relaxed);
        if (!free || !fImpl->waiters.IsEmpty()) {
            // Found free with threads queued (a releaser is on its way to hand it over): it goes
            // to the oldest of them, and this thread queues behind.
            if (free) {
                WaitNode* next = fImpl->waiters.PopFront();
                next->Complete(WaitNode::kGranted);
            }
            fImpl->waiters.PushBack(&node);
            fSlowUnlock.fetch_or(kQueued, std::memory_order_relaxed);
            queued = true;
        }
    }

    if (queued) {
        // The flag is up: either the owner's Unlock, after this fence, sees it, or the lock is
        // seen free here and handed over now.
        if (fSlowUnlock.load(std::memory_order_relaxed) & kAlwaysSlow)
            std::atomic_thread_fence(std::memory_order_seq_cst);
        else
            kernel::asymmetric_heavy_fence();
        if (fState.load(std::memory_order_relaxed) == 0) {
            std::lock_guard guard(fImpl->lock);
            GrantToOldest();
        }
        kernel::note_waiting_for_lock(
            static_cast<const ThreadSelf*>(fOwner.load(std::memory_order_seq_cst)), &node);
        kernel::set_wait_state(kernel::kWaitLock);
        uint32 status = kernel::wait_for_node(node, -1, kSpinMicroseconds);
        kernel::set_wait_state(kernel::kNotWaiting);
        kernel::note_lock_wait_over();
        if (status == kernel::kWaitInterrupted) {
            {
                std::lock_guard guard(fImpl->lock);
                status = node.status.load(std::memory_order_acquire);
                if (status == WaitNode::kWaiting) {
                    fImpl->waiters.Remove(&node);
                    if (fImpl->waiters.IsEmpty())
                        fSlowUnlock.fetch_and(~kQueued, std::memory_order_relaxed);
                }
            }
            if (status == WaitNode::kGranted)
                Release(); // handed over just as the kill came: pass it on
            kernel::kill_point();
            return false;
        }
        if (status != WaitNode::kGranted) {
            kernel::kill_point();
            return false; // closed
        }
    }
    fOwner.store(&self, std::memory_order_relaxed);
    fDepth = 1;
    fAcquisitions.store(
        fAcquisitions.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    self.heldLocks++;
    return true;
}

void RecursiveLock::Close()
{
    fClosed.store(true, std::memory_order_seq_cst);
    std::lock_guard guard(fImpl->lock);
    fSlowUnlock.fetch_and(~kQueued, std::memory_order_relaxed);
    fImpl->waiters.CompleteAll(WaitNode::kGone);
}

int32 RecursiveLock::CountWaiters() const
{
    std::lock_guard guard(fImpl->lock);
    return fImpl->waiters.Count();
}

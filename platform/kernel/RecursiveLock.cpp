// The window lock's slow paths; the fast ones are inline in the header.
#include "kernel/RecursiveLock.h"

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

RecursiveLock::RecursiveLock()
    : fImpl(new Impl)
{ }

RecursiveLock::~RecursiveLock()
{
    delete fImpl;
}

void RecursiveLock::ReleaseContended()
{
    std::lock_guard guard(fImpl->lock);
    WaitNode* next = fImpl->waiters.PopFront();
    if (next == nullptr) {
        fState.fetch_and(~kLocked, std::memory_order_release);
        return;
    }
    // The lock stays held: it passes to the oldest waiter.
    if (fImpl->waiters.IsEmpty())
        fState.fetch_and(~kQueued, std::memory_order_relaxed);
    next->Complete(WaitNode::kGranted);
}

bool RecursiveLock::LockSlow()
{
    ThreadSelf& self = tlSelf;
    if (self.killed.load(std::memory_order_relaxed)) {
        kernel::kill_point();
        // A killed thread finishes what it does under its locks, but takes no new one.
        if (fOwner.load(std::memory_order_relaxed) == &self
            && !(fState.load(std::memory_order_relaxed) & kClosed)) {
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
        uint32 state = fState.load(std::memory_order_relaxed);
        for (;;) {
            if (state & kClosed)
                return false;
            if (!(state & kLocked)) {
                if (fState.compare_exchange_weak(state, state | kLocked, std::memory_order_acquire,
                        std::memory_order_relaxed))
                    break;
            } else if ((state & kQueued)
                || fState.compare_exchange_weak(
                    state, state | kQueued, std::memory_order_relaxed, std::memory_order_relaxed)) {
                fImpl->waiters.PushBack(&node);
                queued = true;
                break;
            }
        }
    }

    if (queued) {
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
                        fState.fetch_and(~kQueued, std::memory_order_relaxed);
                }
            }
            if (status == WaitNode::kGranted) {
                // Handed over just as the kill came: pass it on.
                uint32 state = kLocked;
                if (!fState.compare_exchange_strong(
                        state, 0, std::memory_order_release, std::memory_order_relaxed))
                    ReleaseContended();
            }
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
    std::lock_guard guard(fImpl->lock);
    fState.fetch_or(kClosed, std::memory_order_relaxed);
    fState.fetch_and(~kQueued, std::memory_order_relaxed);
    fImpl->waiters.CompleteAll(WaitNode::kGone);
}

int32 RecursiveLock::CountWaiters() const
{
    std::lock_guard guard(fImpl->lock);
    return fImpl->waiters.Count();
}

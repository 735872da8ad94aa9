// The window lock's slow paths; the fast ones are inline in the header.
#include "kernel/RecursiveLock.h"

#include "kernel/AsymmetricFence.h"
#include "kernel/KernelWait.h"
#include "kernel/LockOrder.h"
#include "kernel/WaitQueue.h"

#include <mutex>
#include <vector>

namespace {

// How long a waiter spins before it sleeps: longer than the lock is usually held (a pixel), far
// shorter than what a futex sleep and wake-up cost the sleeper.
constexpr bigtime_t kSpinMicroseconds = 20;

} // namespace

// The queue of waiters, oldest first. The releaser hands the lock to the oldest directly, so it
// never looks free for long while anyone waits and a thread relocking in a tight loop queues
// behind them. Kept for good once made, and reused for later locks (see Words).
struct RecursiveLock::Impl : Words {
    std::mutex lock;
    WaitQueue waiters;
};

namespace {

// Queues of destroyed locks, for the next ones; never freed, as their words may be read late.
std::mutex gSpareLock;
std::vector<void*>* gSpare = nullptr;

void* take_spare()
{
    std::lock_guard guard(gSpareLock);
    if (gSpare == nullptr || gSpare->empty())
        return nullptr;
    void* spare = gSpare->back();
    gSpare->pop_back();
    return spare;
}

} // namespace

RecursiveLock::Impl& RecursiveLock::Queue() const
{
    return *static_cast<Impl*>(fWords);
}

RecursiveLock::Words* RecursiveLock::NewQueue()
{
    void* spare = take_spare();
    return spare != nullptr ? static_cast<Impl*>(spare) : new Impl;
}

RecursiveLock::RecursiveLock(Fences fences)
    : fWords(NewQueue())
{
    // A late releaser of the lock these words served may still read them: atomic stores.
    const bool slow = fences == Fences::kSymmetric || !kernel::asymmetric_fence_available();
    fWords->state.store(0, std::memory_order_relaxed);
    fWords->slowUnlock.store(slow ? kAlwaysSlow : 0, std::memory_order_relaxed);
}

RecursiveLock::~RecursiveLock()
{
    std::lock_guard guard(gSpareLock);
    if (gSpare == nullptr)
        gSpare = new std::vector<void*>;
    gSpare->push_back(static_cast<void*>(&Queue()));
}

bool RecursiveLock::GrantToOldest(Impl& impl)
{
    if (impl.waiters.IsEmpty())
        return false;
    uint32 state = 0;
    if (!impl.state.compare_exchange_strong(
            state, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
        return false; // taken: its next owner hands it over
    WaitNode* next = impl.waiters.PopFront();
    if (impl.waiters.IsEmpty())
        impl.slowUnlock.fetch_and(~kQueued, std::memory_order_relaxed);
    next->Complete(WaitNode::kGranted);
    return true;
}

void RecursiveLock::HandOver(Words* words)
{
    Impl& impl = *static_cast<Impl*>(words);
    if (impl.slowUnlock.load(std::memory_order_relaxed) & kAlwaysSlow) {
        // No waiter's fence to rely on: the releaser fences between freeing and looking.
        kernel::full_fence();
        if (!(impl.slowUnlock.load(std::memory_order_relaxed) & kQueued))
            return;
    }
    std::lock_guard guard(impl.lock);
    GrantToOldest(impl);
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
        std::lock_guard guard(Queue().lock);
        if (fClosed.load(std::memory_order_relaxed))
            return false;
        uint32 state = 0;
        const bool free = Queue().state.compare_exchange_strong(
            state, kLocked, std::memory_order_acquire, std::memory_order_relaxed);
        if (!free || !Queue().waiters.IsEmpty()) {
            // Found free with threads queued (a releaser is on its way to hand it over): it goes
            // to the oldest of them, and this thread queues behind.
            if (free) {
                WaitNode* next = Queue().waiters.PopFront();
                next->Complete(WaitNode::kGranted);
            }
            Queue().waiters.PushBack(&node);
            Queue().slowUnlock.fetch_or(kQueued, std::memory_order_relaxed);
            queued = true;
        }
    }

    if (queued) {
        // The flag is up: either the owner's Unlock, after this fence, sees it, or the lock is
        // seen free here and handed over now.
        if (Queue().slowUnlock.load(std::memory_order_relaxed) & kAlwaysSlow)
            kernel::full_fence();
        else
            kernel::asymmetric_heavy_fence();
        if (Queue().state.load(std::memory_order_relaxed) == 0) {
            std::lock_guard guard(Queue().lock);
            GrantToOldest(Queue());
        }
        kernel::note_waiting_for_lock(
            static_cast<const ThreadSelf*>(fOwner.load(std::memory_order_seq_cst)), &node);
        kernel::set_wait_state(kernel::kWaitLock);
        uint32 status = kernel::wait_for_node(node, -1, kSpinMicroseconds);
        kernel::set_wait_state(kernel::kNotWaiting);
        kernel::note_lock_wait_over();
        if (status == kernel::kWaitInterrupted) {
            {
                std::lock_guard guard(Queue().lock);
                status = node.status.load(std::memory_order_acquire);
                if (status == WaitNode::kWaiting) {
                    Queue().waiters.Remove(&node);
                    if (Queue().waiters.IsEmpty())
                        Queue().slowUnlock.fetch_and(~kQueued, std::memory_order_relaxed);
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
    std::lock_guard guard(Queue().lock);
    Queue().slowUnlock.fetch_and(~kQueued, std::memory_order_relaxed);
    Queue().waiters.CompleteAll(WaitNode::kGone);
}

int32 RecursiveLock::CountWaiters() const
{
    std::lock_guard guard(Queue().lock);
    return Queue().waiters.Count();
}

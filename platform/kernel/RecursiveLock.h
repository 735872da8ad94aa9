// The lock of a window: recursive (owner and depth), fair, and cheap when uncontended.
//
// The uncontended Lock/Unlock pair is a handful of instructions and one locked one (the Lock's
// compare-and-swap): the Julia renderer takes it once a pixel. The Unlock is a plain store and a
// plain load of the waiters' flag, which a store buffer may reorder; a thread that queues pays for
// that instead, with a process-wide fence (membarrier) between raising the flag and looking at the
// lock again, so that either the releaser sees the flag or the waiter sees the lock free. Where
// the kernel has no such fence, every Unlock takes its slow path, which fences.
//
// A thread that waits is served in arrival order and gets the lock within microseconds even
// while another thread relocks in a tight loop: a releaser that sees waiters hands the lock to the
// oldest one directly. A waiter spins briefly, then sleeps on a futex.
//
// Lock() is a kill point: a killed thread that holds no lock of the platform's ends there, and a
// killed waiter leaves the queue cleanly before it ends. Lock() returns false, locking nothing,
// once Close() has been called (the window is going away).
//
// Unlock() by a thread that does not hold the lock is the caller's mistake: debug builds stop on
// an assertion; release builds ignore the call, leaving owner, depth and waiters as they were (and
// it is no kill point).
#pragma once

#include "kernel/ThreadSelf.h"
#include "support/Types.h"

#include <atomic>
#include <cassert>

class RecursiveLock {
public:
    // kAsymmetric: the waiters' fence where the kernel has it (the default); kSymmetric: the
    // releaser fences, as everywhere without it.
    enum class Fences { kAsymmetric, kSymmetric };
    explicit RecursiveLock(Fences fences = Fences::kAsymmetric);
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    bool Lock();
    void Unlock();
    bool IsLockedByCurrentThread() const;
    // Levels held by the calling thread (0 when it does not hold the lock).
    int32 CountLocks() const;
    // Times the lock went from free to held.
    uint64 Acquisitions() const;
    // Makes every later Lock() fail; waiters give up with false.
    void Close();
    // Threads queued for the lock, for diagnostics and tests.
    int32 CountWaiters() const;

private:
    // The lock word and the releaser's flag. A releaser reads the flag after its store has freed
    // the lock, when another thread may already have taken it and destroyed this object; so they
    // live apart, with the queue, in memory that is never freed and is reused only for another
    // lock's: a late read finds some lock's flag, and the hand-over it may lead to, made under
    // that lock's queue lock, is right for whichever lock has them now.
    struct Words {
        std::atomic<uint32> state { 0 };
        std::atomic<uint32> slowUnlock { 0 };
    };
    struct Impl;

    // state: free (0) or held (kLocked); an uncontended Lock is one compare-and-swap from 0, an
    // uncontended Unlock one store of 0.
    static constexpr uint32 kLocked = 1;
    // slowUnlock: kQueued while threads are queued (written under the queue's lock);
    // kAlwaysSlow, for the lock's life, where the waiters' fence is missing.
    static constexpr uint32 kQueued = 1;
    static constexpr uint32 kAlwaysSlow = 2;

    bool LockSlow();
    void Release();
    // After the store that freed the lock: hands it to the oldest waiter, if any.
    static void HandOver(Words* words);
    // Takes the free lock for the oldest waiter (under the queue lock); false when it is not free
    // or none waits.
    static bool GrantToOldest(Impl& impl);
    Impl& Queue() const;
    // A queue of a destroyed lock, or a new one.
    static Words* NewQueue();

    Words* const fWords;
    std::atomic<bool> fClosed { false };
    // The owner's ThreadSelf address; written only by the owner.
    std::atomic<const void*> fOwner { nullptr };
    int32 fDepth = 0; // owner only
    std::atomic<uint64> fAcquisitions { 0 }; // written by the owner only
};

// The fast paths are inline: the renderer takes the lock once a pixel.

inline bool RecursiveLock::Lock()
{
    ThreadSelf& self = tlSelf;
    if (!self.killed.load(std::memory_order_relaxed)) [[likely]] {
        if (fOwner.load(std::memory_order_relaxed) == &self) {
            if (fClosed.load(std::memory_order_relaxed))
                return false;
            fDepth++;
            self.heldLocks++;
            return true;
        }
        uint32 state = 0;
        // Closing is rare and its flag read after the swap, so a Lock that comes after Close()
        // fails even when it finds the lock free.
        if (fWords->state.compare_exchange_strong(
                state, kLocked, std::memory_order_seq_cst, std::memory_order_relaxed)) [[likely]] {
            if (fClosed.load(std::memory_order_seq_cst)) [[unlikely]] {
                Release();
                return false;
            }
            fOwner.store(&self, std::memory_order_relaxed);
            fDepth = 1;
            fAcquisitions.store(
                fAcquisitions.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            self.heldLocks++;
            return true;
        }
    }
    return LockSlow();
}

inline void RecursiveLock::Unlock()
{
    ThreadSelf& self = tlSelf;
    if (fOwner.load(std::memory_order_relaxed) != &self) [[unlikely]] {
        assert(!"RecursiveLock::Unlock by a thread that does not hold the lock");
        return;
    }
    self.heldLocks--;
    if (--fDepth > 0)
        return;
    fOwner.store(nullptr, std::memory_order_relaxed);
    Release();
    // The last platform lock released is a kill point, and where a hook asked for runs.
    if (self.heldLocks == 0) {
        if (self.killed.load(std::memory_order_relaxed)) [[unlikely]]
            kernel::end_killed_thread();
        if (self.lastUnlockHook != nullptr) [[unlikely]]
            kernel::run_last_unlock_hook();
    }
}

inline void RecursiveLock::Release()
{
    // Nothing of this object is touched after the store: it may be gone.
    Words* words = fWords;
    words->state.store(0, std::memory_order_release);
    // Only the compiler is kept from reordering: a waiter's membarrier orders the processor.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (words->slowUnlock.load(std::memory_order_relaxed) != 0) [[unlikely]]
        HandOver(words);
}

inline bool RecursiveLock::IsLockedByCurrentThread() const
{
    return fOwner.load(std::memory_order_relaxed) == &tlSelf;
}

inline int32 RecursiveLock::CountLocks() const
{
    return IsLockedByCurrentThread() ? fDepth : 0;
}

inline uint64 RecursiveLock::Acquisitions() const
{
    return fAcquisitions.load(std::memory_order_relaxed);
}

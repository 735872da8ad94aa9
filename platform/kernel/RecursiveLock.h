// The lock of a window: recursive (owner and depth), fair, and cheap when uncontended.
//
// The lock is biased to the thread that takes it over and over (the Julia renderer, once a pixel):
// that thread's uncontended Lock/Unlock pair is plain loads and stores, no locked instruction.
// It says it is inside in a slot of its own, then looks whether the lock is still its; another
// thread that wants the lock marks it taken, runs a process-wide fence (membarrier) and waits until
// the biased thread is out, so that either the biased thread sees the mark, or the other sees it
// inside. The biased thread that sees the mark queues as any other. The bias goes to a thread that
// takes the lock twice in a row, and is dropped when the others take it more than its thread does.
//
// Other threads take the lock word with one compare-and-swap. Their Unlock is a plain store and a
// plain load of the waiters' flag, which a store buffer may reorder; a thread that queues pays for
// that instead, with the same fence between raising the flag and looking at the lock again, so
// that either the releaser sees the flag or the waiter sees the lock free. Where the kernel has no
// such fence, nothing is biased and every Unlock takes its slow path, which fences.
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

#include "kernel/BiasSlot.h"
#include "kernel/ThreadSelf.h"
#include "support/Types.h"

#include <atomic>
#include <cassert>

class RecursiveLock {
public:
    // kAsymmetric: the bias and the waiters' fence where the kernel has the fence (the default);
    // kSymmetric: no bias, and the releaser fences, as everywhere without it.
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
        // The slot of the thread the lock is biased to, kTaken added while another holds it;
        // 0: biased to none yet; kUnbiased: never (no fence). Written under the lock word.
        std::atomic<uintptr_t> bias { 0 };
        // The parker of the thread that waits for the biased thread to leave, or null.
        std::atomic<Parker*> revoker { nullptr };
    };
    struct Impl;

    // state: free (0) or held (kLocked); an uncontended Lock is one compare-and-swap from 0, an
    // uncontended Unlock one store of 0.
    static constexpr uint32 kLocked = 1;
    // slowUnlock: kQueued while threads are queued (written under the queue's lock);
    // kAlwaysSlow, for the lock's life, where the waiters' fence is missing.
    static constexpr uint32 kQueued = 1;
    static constexpr uint32 kAlwaysSlow = 2;
    // bias: slots are aligned, so the low bits are free for these.
    static constexpr uintptr_t kTaken = 1;
    static constexpr uintptr_t kUnbiased = 2;
    // How the owner holds the lock when not by the bias (the thread's biasInside says that): by the
    // lock word, or by the lock word with the bias marked taken.
    enum class Hold : uint8 { kWord, kTakenFromBias };

    // The lock word's paths: one compare-and-swap when free, else LockSlow.
    bool LockByWord();
    bool LockSlow();
    // The biased thread saw the lock taken from it after saying it is inside.
    bool LockBackingOff(BiasSlot* slot);
    // Once the lock word is held: the owner's fields, and the bias given, or taken from its
    // thread; false (the word given up) when the lock closed (looked at only with checkClosed)
    // or a kill came meanwhile.
    bool Acquired(bool checkClosed);
    // Marks the lock taken from the thread of `bias` and waits until that thread is out of it;
    // false when a kill came first (the mark is gone again).
    bool TakeFromBias(uintptr_t bias);
    bool WaitForBiasedThread(const BiasSlot* slot, Parker* parker);
    void Release();
    // The bias's Unlock: the slot is out, and a thread waiting for that is woken.
    static void ReleaseBias(BiasSlot* slot, Words* words);
    static void WakeRevoker(Words* words);
    void ReleaseTaken();
    void ReleaseByWord();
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
    Hold fHold = Hold::kWord; // owner only
    std::atomic<uint64> fAcquisitions { 0 }; // written by the owner only
    // Under the lock word: the bias to restore at the Unlock of kTakenFromBias; the last thread
    // that took the word while nothing was biased; Acquisitions() after the last taking from the
    // bias.
    uintptr_t fRestoreBias = 0;
    const ThreadSelf* fLastWordOwner = nullptr;
    uint64 fTakenMark = 0;
    // A thread waits for the biased one to leave (counted as a waiter).
    std::atomic<bool> fRevokerWaits { false };
};

// The fast paths are inline: the renderer takes the lock once a pixel.

// Always inline: grown past the compiler's own limit, a call would cost the renderer more than the
// lock.
[[gnu::always_inline]] inline bool RecursiveLock::Lock()
{
    ThreadSelf& self = tlSelf;
    if (self.killed.load(std::memory_order_relaxed)) [[unlikely]]
        return LockSlow();
    if (fOwner.load(std::memory_order_relaxed) == &self) {
        if (fClosed.load(std::memory_order_relaxed))
            return false;
        fDepth++;
        self.heldLocks++;
        return true;
    }
    Words* words = fWords;
    BiasSlot* slot = self.biasSlot;
    if (__builtin_expect(slot == nullptr || self.biasInside != nullptr
                || words->bias.load(std::memory_order_relaxed) != uintptr_t(slot),
            0))
        return LockByWord();
    slot->inside.store(words, std::memory_order_relaxed);
    // Only the compiler is kept from reordering: a taker's membarrier orders the processor
    // between the store above and the load below.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (__builtin_expect(words->bias.load(std::memory_order_acquire) != uintptr_t(slot)
                || fClosed.load(std::memory_order_relaxed),
            0))
        return LockBackingOff(slot);
    self.biasInside = words;
    fOwner.store(&self, std::memory_order_relaxed);
    fDepth = 1;
    fAcquisitions.store(
        fAcquisitions.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    self.heldLocks++;
    return true;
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
    Words* words = fWords;
    if (self.biasInside == words) [[likely]] {
        self.biasInside = nullptr;
        ReleaseBias(self.biasSlot, words);
    } else {
        ReleaseByWord();
    }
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

inline void RecursiveLock::ReleaseBias(BiasSlot* slot, Words* words)
{
    // Nothing of the lock object is touched after the store: it may be gone.
    slot->inside.store(nullptr, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (words->bias.load(std::memory_order_relaxed) != uintptr_t(slot)) [[unlikely]]
        WakeRevoker(words);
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

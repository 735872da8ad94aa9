#include "kernel/Parker.h"

#include "kernel/Futex.h"
#include "kernel/MutexLocker.h"

namespace {

enum : uint32 { kEmpty = 0, kPermit = 1, kSleeping = 2 };

// The pool outlives every thread: it is never destroyed, not even at exit.
struct ParkerPool {
    Mutex lock;
    Parker* free GUARDED_BY(lock) = nullptr;
};

ParkerPool& pool()
{
    static ParkerPool* instance = new ParkerPool;
    return *instance;
}

} // namespace

void Parker::Unpark()
{
    if (word.exchange(kPermit, std::memory_order_acq_rel) == kSleeping)
        futex_wake(&word, 1);
}

void Parker::Park(bigtime_t deadline)
{
    if (word.exchange(kEmpty, std::memory_order_acq_rel) == kPermit)
        return;
    uint32 expected = kEmpty;
    // Fails when a permit arrives after the exchange above; it is consumed without sleeping.
    if (!word.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel)) {
        word.store(kEmpty, std::memory_order_relaxed);
        return;
    }
    if (deadline < 0) {
        futex_wait(&word, kSleeping, nullptr);
    } else {
        timespec until { time_t(deadline / 1000000), long(deadline % 1000000) * 1000 };
        futex_wait(&word, kSleeping, &until);
    }
    // Clears the word however the wait ended: a permit is consumed, or a timed-out sleeper's mark
    // removed.
    word.exchange(kEmpty, std::memory_order_acq_rel);
}

Parker* Parker::Acquire()
{
    ParkerPool& p = pool();
    {
        MutexLocker guard(p.lock);
        if (Parker* parker = p.free) {
            p.free = parker->nextFree;
            parker->nextFree = nullptr;
            parker->Reset();
            return parker;
        }
    }
    return new Parker;
}

void Parker::Release(Parker* parker)
{
    if (parker == nullptr)
        return;
    ParkerPool& p = pool();
    MutexLocker guard(p.lock);
    parker->nextFree = p.free;
    p.free = parker;
}

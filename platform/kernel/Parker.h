// A per-thread binary wake-up permit on a futex word, like a one-slot semaphore.
//
// Unpark() gives the permit and wakes the owner if it sleeps; Park() sleeps until a permit is
// there (or the deadline passes, or a spurious wake) and consumes it. Waiters always re-check
// their own condition in a loop, so stray permits cost one extra turn and nothing else.
//
// Parkers are type-stable: they are recycled through a pool and never freed, so a waker that
// still holds the pointer of a thread that has since ended touches valid memory and at worst
// gives a stray permit to the parker's next owner.
#pragma once

#include "support/Types.h"

#include <atomic>

struct Parker {
    std::atomic<uint32> word { 0 };
    Parker* nextFree = nullptr;

    void Unpark();
    // deadline: absolute system_time(), or a negative value for none.
    void Park(bigtime_t deadline);
    // Drops a permit left over from an earlier wait.
    // An exchange, not a store: taking a kill's permit must also show its killed flag.
    void Reset() { word.exchange(0, std::memory_order_acq_rel); }

    static Parker* Acquire();
    static void Release(Parker* parker);
};

// What a thread says about the one lock it holds, or is about to hold, on the cheap path of a
// lock biased to it (see RecursiveLock): only that thread writes it; a thread that wants such a
// lock reads it to learn whether it must wait.
//
// Slots are type-stable, as parkers are: pooled, never freed, and given to a new thread when their
// thread exits, so a late reader reads some thread's slot. A lock still biased to a slot whose
// thread has gone is biased to the slot's next thread, which is as good as any.
#pragma once

#include <atomic>

struct BiasSlot {
    // The words of the lock the thread is inside of by the cheap path, or null.
    std::atomic<const void*> inside { nullptr };
    BiasSlot* nextFree = nullptr;

    // The calling thread's slot, made on first use; null once the thread has begun to exit.
    static BiasSlot* Current();
};

#include "kernel/BiasSlot.h"

#include "kernel/ThreadSelf.h"

#include <mutex>

namespace {

// Never destroyed, not even at exit: a late reader may still look at any slot.
struct BiasSlotPool {
    std::mutex lock;
    BiasSlot* free = nullptr;
};

BiasSlotPool& pool()
{
    static BiasSlotPool* instance = new BiasSlotPool;
    return *instance;
}

thread_local bool tlExiting = false;

// Gives the thread's slot back when it exits; a lock it takes after that takes the plain path.
struct SlotReturn {
    ~SlotReturn()
    {
        tlExiting = true;
        BiasSlot* slot = tlSelf.biasSlot;
        tlSelf.biasSlot = nullptr;
        BiasSlotPool& p = pool();
        std::lock_guard guard(p.lock);
        slot->nextFree = p.free;
        p.free = slot;
    }
};

} // namespace

BiasSlot* BiasSlot::Current()
{
    if (tlSelf.biasSlot != nullptr || tlExiting)
        return tlSelf.biasSlot;
    static thread_local SlotReturn giveBack;
    (void)giveBack;
    BiasSlotPool& p = pool();
    BiasSlot* slot;
    {
        std::lock_guard guard(p.lock);
        slot = p.free;
        if (slot != nullptr)
            p.free = slot->nextFree;
    }
    if (slot == nullptr)
        slot = new BiasSlot;
    slot->nextFree = nullptr;
    tlSelf.biasSlot = slot;
    return slot;
}

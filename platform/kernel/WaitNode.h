// One thread's wait on a kernel object (a semaphore, a thread's end, a lock): it lives on the
// waiting thread's stack, linked into the object's WaitQueue, until a waker completes it.
#pragma once

#include "kernel/Parker.h"
#include "support/Types.h"

#include <atomic>

struct WaitNode {
    enum : uint32 { kWaiting = 0, kGranted, kGone };

    explicit WaitNode(Parker* parker_)
        : parker(parker_)
    { }

    // Ends the wait. The node may vanish as soon as the status is stored, so the parker is read
    // first and the node is not touched after.
    void Complete(uint32 how)
    {
        Parker* p = parker;
        status.store(how, std::memory_order_release);
        p->Unpark();
    }

    Parker* parker;
    std::atomic<uint32> status { kWaiting };
    int32 value = 0;
    WaitNode* prev = nullptr;
    WaitNode* next = nullptr;
};

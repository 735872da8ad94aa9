// The waiters of one kernel object, oldest first. Nodes live on the waiting threads' stacks and
// are linked and unlinked only under the object's own mutex.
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

class WaitQueue {
public:
    bool IsEmpty() const { return fHead == nullptr; }
    int32 Count() const
    {
        int32 count = 0;
        for (WaitNode* node = fHead; node != nullptr; node = node->next)
            count++;
        return count;
    }

    void PushBack(WaitNode* node)
    {
        node->next = nullptr;
        node->prev = fTail;
        if (fTail != nullptr)
            fTail->next = node;
        else
            fHead = node;
        fTail = node;
    }

    WaitNode* PopFront()
    {
        WaitNode* node = fHead;
        if (node != nullptr)
            Remove(node);
        return node;
    }

    void Remove(WaitNode* node)
    {
        if (node->prev != nullptr)
            node->prev->next = node->next;
        else
            fHead = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        else
            fTail = node->prev;
        node->prev = node->next = nullptr;
    }

    // Ends every wait with `how` and empties the queue.
    void CompleteAll(uint32 how)
    {
        while (WaitNode* node = PopFront())
            node->Complete(how);
    }

private:
    WaitNode* fHead = nullptr;
    WaitNode* fTail = nullptr;
};

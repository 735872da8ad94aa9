// The waiters of one kernel object, oldest first. Nodes live on the waiting threads' stacks and
// are linked and unlinked only under the object's own mutex.
#pragma once

#include "kernel/WaitNode.h"
#include "support/Types.h"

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

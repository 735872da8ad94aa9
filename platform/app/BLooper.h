// A thread with a message queue and a recursive lock.
//
// Contract:
// - The looper's thread takes messages from the queue in the order they were posted and hands
//   each to its target's MessageReceived (the looper itself when no target was given), holding
//   the looper's lock. A target that left the looper before delivery is skipped.
// - Lock()/Unlock() are the looper's RecursiveLock: fair, recursive, cheap when uncontended.
//   Lock() is true once the caller holds it; it is false once the looper is quitting.
// - PostMessage may be called from any thread, with or without the lock; it never blocks on it.
// - Quit() ends the thread after the message being delivered, and deletes the looper. It may be
//   called from the looper's own thread or from another thread not holding the lock.
#pragma once

#include "app/BHandler.h"
#include "kernel/RecursiveLock.h"
#include "support/Errors.h"

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr, int32 priority = 10);

    // Starts the looper's thread (named after the looper); returns its id.
    virtual thread_id Run();
    virtual void Quit();

    bool Lock();
    void Unlock();
    bool IsLocked() const;  // by the calling thread
    int32 CountLocks() const;
    uint64 LockAcquisitions() const;

    status_t PostMessage(uint32 what, BHandler* target = nullptr, BHandler* replyTo = nullptr);
    status_t PostMessage(BMessage* message, BHandler* target = nullptr, BHandler* replyTo = nullptr);

    thread_id Thread() const;
    uint64 MessagesDelivered() const;

protected:
    virtual ~BLooper();
    // Called in the looper's thread, locked, for every message; the base hands it to the target.
    virtual void DispatchMessage(BMessage* message, BHandler* target);

    // Called in the looper's thread, locked, whenever the queue is empty, before it waits.
    virtual void Idle();

private:
    struct Queue;
    Queue* fQueue;
    RecursiveLock fLock;
    thread_id fThread = -1;
    int32 fPriority;
};

// A thread with a message queue and a recursive lock.
//
// Contract:
// - The looper's thread takes messages from the queue in the order they were posted and hands
//   each to its target's MessageReceived (the looper itself when no target was given), holding
//   the looper's lock. A target that left the looper before delivery is skipped: messages name
//   their target by a token that is never reused, so not even a new handler at the old one's
//   address receives them.
// - Lock()/Unlock() are the looper's RecursiveLock: fair, recursive, cheap when uncontended.
//   Lock() is true once the caller holds it; it is false once the looper is quitting.
// - PostMessage may be called from any thread, with or without the lock; it never blocks on it.
//   It copies the message; the caller keeps its own. It never reads the target handler itself
//   (only whether it is one of the looper's), and a looper that has already been deleted refuses
//   the message instead of being written to, so a thread racing a view's or a window's end (one
//   that has been killed but has not reached a kill point yet) does no harm.
// - Quit() ends the thread after the message being delivered, and deletes the looper; messages
//   still queued are dropped. It may be called from the looper's own thread (it then returns,
//   and the looper goes away once the delivery in progress has returned) or from another thread
//   (it returns once the thread has ended and the looper is deleted). A caller that holds the lock
//   gives it up: Quit releases the levels it holds, since the looper is gone afterwards.
#pragma once

#include "app/BHandler.h"
#include "kernel/RecursiveLock.h"
#include "support/Errors.h"

#include <atomic>
#include <functional>
#include <string>

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr, int32 priority = 10);

    // Starts the looper's thread (named after the looper); returns its id, or a negative status
    // when no thread could be made. A second call returns the same thread.
    virtual thread_id Run();
    virtual void Quit();

    bool Lock();
    void Unlock();
    bool IsLocked() const; // by the calling thread
    int32 CountLocks() const;
    uint64 LockAcquisitions() const;

    // B_BAD_VALUE for a null message or a target that belongs to another looper, B_NOT_ALLOWED
    // once the looper is quitting. `replyTo` is accepted for the platform's sake; this layer
    // sends no replies.
    status_t PostMessage(uint32 what, BHandler* target = nullptr, BHandler* replyTo = nullptr);
    status_t PostMessage(
        BMessage* message, BHandler* target = nullptr, BHandler* replyTo = nullptr);

    thread_id Thread() const;
    uint64 MessagesDelivered() const;

    // The handlers messages may be addressed to (the looper itself always is one). Locked by the
    // caller. Adding sets the handler's Looper(); removing clears it, and messages already queued
    // for it are then dropped.
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);

protected:
    virtual ~BLooper();
    // Called in the looper's thread, locked, for every message; the base hands it to the target.
    virtual void DispatchMessage(BMessage* message, BHandler* target);

    // Called in the looper's thread, locked, whenever the queue is empty, before it waits.
    virtual void Idle();

    // The name of the looper's thread; the base uses the looper's name.
    virtual std::string ThreadName() const;
    // Called once, locked, by the thread that ends the looper, after the last delivery and before
    // the lock closes and the looper is deleted. The base does nothing.
    virtual void Dismantle();

    // Runs `task` in the looper's thread, locked, in queue order with the messages, unless
    // `target` has left the looper by then. Not counted as a delivered message.
    status_t PostTask(BHandler* target, std::function<void(BHandler*)> task);

private:
    static int32 LoopEntry(void* looper);
    void Loop();
    void Finish();
    status_t Enqueue(BMessage* message, std::function<void(BHandler*)> task, BHandler* target);

    struct Queue;
    Queue* fQueue;
    RecursiveLock fLock;
    thread_id fThread = -1;
    int32 fPriority;
    std::atomic<bool> fQuitting { false };
};

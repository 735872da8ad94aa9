// The lock of a window: recursive (owner and depth), fair, and cheap when uncontended.
//
// The uncontended Lock/Unlock pair is a handful of instructions: the Julia renderer takes it once a
// pixel. A thread that waits is served in arrival order and gets the lock within microseconds even
// while another thread relocks in a tight loop: a releaser that sees waiters hands the lock to the
// oldest one directly. A waiter spins briefly, then sleeps on a futex.
//
// Lock() is a kill point: a killed thread that holds no lock of the platform's ends there, and a
// killed waiter leaves the queue cleanly before it ends. Lock() returns false, locking nothing,
// once Close() has been called (the window is going away).
#pragma once

#include <atomic>

#include "support/Types.h"

class RecursiveLock {
public:
    RecursiveLock();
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

private:
    struct Impl;
    Impl* fImpl;
};

// Holds a Mutex for a scope. It can let the mutex go and take it again within the scope, and wait
// on a condition variable, which lets the mutex go while it sleeps: the caller tests its condition
// in its own loop around Wait(), where the analysis sees the mutex held (a predicate lambda would
// be analysed as a function of its own, holding nothing).
#pragma once

#include "kernel/Mutex.h"

#include <condition_variable>
#include <mutex>

class SCOPED_CAPABILITY MutexLocker {
public:
    explicit MutexLocker(Mutex& mutex) ACQUIRE(mutex)
        : fLock(mutex.fMutex)
    { }
    ~MutexLocker() RELEASE() { }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

    void Unlock() RELEASE() { fLock.unlock(); }
    void Lock() ACQUIRE() { fLock.lock(); }

    // Sleeps until `changed` is notified (or wakes spuriously), the mutex let go meanwhile.
    void Wait(std::condition_variable& changed) { changed.wait(fLock); }

private:
    std::unique_lock<std::mutex> fLock;
};

// A plain mutex that clang's thread-safety analysis knows (libstdc++'s std::mutex carries no
// attributes): data marked GUARDED_BY one of these is touched only under a MutexLocker of it.
#pragma once

#include "kernel/ThreadSafety.h"

#include <mutex>

class MutexLocker;

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE() { fMutex.lock(); }
    void Unlock() RELEASE() { fMutex.unlock(); }

private:
    friend class MutexLocker;
    std::mutex fMutex;
};

// Holds a lock for the lifetime of a scope. Works with anything that has bool Lock() and
// void Unlock(): windows, loopers, RecursiveLock.
#pragma once

template <typename Lockable> class AutoLocker {
public:
    explicit AutoLocker(Lockable* lockable)
        : fLockable(lockable)
        , fLocked(lockable && lockable->Lock())
    { }
    explicit AutoLocker(Lockable& lockable)
        : AutoLocker(&lockable)
    { }
    ~AutoLocker()
    {
        if (fLocked)
            fLockable->Unlock();
    }
    AutoLocker(const AutoLocker&) = delete;
    AutoLocker& operator=(const AutoLocker&) = delete;

    bool IsLocked() const { return fLocked; }
    explicit operator bool() const { return fLocked; }

private:
    Lockable* fLockable;
    bool fLocked;
};

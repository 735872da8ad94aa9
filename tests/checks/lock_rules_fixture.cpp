// Compiled by check_lock_rules.cmake: with HOLD_THE_LOCK it touches the guarded field under its
// lock and must compile; without, it must be refused.
#include "kernel/MutexLocker.h"

namespace {

struct Counter {
    Mutex lock;
    int value GUARDED_BY(lock) = 0;
};

} // namespace

int bump(Counter& counter)
{
#ifdef HOLD_THE_LOCK
    MutexLocker guard(counter.lock);
#endif
    return ++counter.value;
}

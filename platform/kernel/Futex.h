// Thin wrappers over the Linux futex calls, on 32-bit atomic words private to the process.
#pragma once

#include "support/Types.h"

#include <atomic>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(
    sizeof(std::atomic<uint32>) == sizeof(uint32) && std::atomic<uint32>::is_always_lock_free);

// Sleeps while *word == expected, until woken or until the absolute CLOCK_MONOTONIC deadline
// (null: no deadline). May return early for any reason; callers re-check their condition.
inline void futex_wait(std::atomic<uint32>* word, uint32 expected, const timespec* deadline)
{
    syscall(SYS_futex, reinterpret_cast<uint32*>(word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
        expected, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

// Wakes up to `count` threads sleeping on word. The word's memory may already be gone or reused:
// a wake touches nothing and at worst causes a spurious return elsewhere.
inline void futex_wake(std::atomic<uint32>* word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32*>(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, count,
        nullptr, nullptr, 0);
}

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

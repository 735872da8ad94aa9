// The heavy side of an asymmetric fence: a fence that the process's other running threads execute
// too (membarrier's private expedited command), so that their side can be a plain compiler barrier.
// The window lock's releaser is the light side, a thread that queues for it the heavy one.
#pragma once

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define SAVER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SAVER_THREAD_SANITIZER 1
#endif
#endif

namespace kernel {

// A full fence of the calling thread. ThreadSanitizer has no model of fences (and runs atomics in
// one order anyway): there it is a sequentially consistent exchange, which it knows.
inline void full_fence()
{
#ifdef SAVER_THREAD_SANITIZER
    static std::atomic<int> word;
    word.exchange(0, std::memory_order_seq_cst);
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

// Whether the kernel runs the heavy fence for this process; asked once, registering the process
// for it on the first call.
bool asymmetric_fence_available();

// Every thread of the process that runs now executes a full fence before this returns; threads
// that do not run meet one when they are next scheduled. Only after asymmetric_fence_available()
// said true; otherwise a full_fence() of the calling thread only.
void asymmetric_heavy_fence();

} // namespace kernel

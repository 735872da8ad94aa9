/*
 * Holds the calling thread's state and the slower operations on it: ending a killed thread,
 * running the unlock hook, lending a parker and sleeping on a wait node. A waker stores the node's
 * status before it unparks the sleeper, and wait_for_node rereads that status around every sleep,
 * so the status decides the result, not the waking.
 */
#include "kernel/ThreadSelf.h"

#include "kernel/Futex.h"
#include "kernel/Kernel.h"
#include "kernel/KernelWait.h"
#include "kernel/ThreadRecord.h"

constinit thread_local ThreadSelf tlSelf __attribute__((tls_model("initial-exec")));

namespace {

// Gives the parker of a thread the platform did not start back to the pool when it exits.
struct ForeignParkerReturn {
    ~ForeignParkerReturn()
    {
        Parker::Release(tlSelf.parker);
        tlSelf.parker = nullptr;
    }
};

} // namespace

namespace kernel {

void end_killed_thread()
{
    // The jump runs no destructors, and it needs a record, so only spawned threads may come here.
    siglongjmp(tlSelf.record->exitJump, 1);
}

void run_last_unlock_hook()
{
    void (*hook)() = tlSelf.lastUnlockHook;
    // Cleared before the call, so a hook may register the next one.
    tlSelf.lastUnlockHook = nullptr;
    if (hook != nullptr)
        hook();
}

Parker* current_parker()
{
    if (tlSelf.parker == nullptr) [[unlikely]] {
        // Constructed on the first pass only, so just the threads that borrowed a parker here
        // return one at exit.
        static thread_local ForeignParkerReturn giveBack;
        (void)giveBack;
        tlSelf.parker = Parker::Acquire();
    }
    return tlSelf.parker;
}

void set_wait_state(WaitState state)
{
    if (tlSelf.record != nullptr)
        tlSelf.record->waitState.store(state, std::memory_order_relaxed);
}

// A completed node wins over a kill or a timeout, since its status is read first. A negative
// deadline never expires. When interrupted or timed out, the node is still linked in its queue.
uint32 wait_for_node(WaitNode& node, bigtime_t deadline, bigtime_t spin)
{
    if (spin > 0) {
        bigtime_t spinUntil = monotonic_now() + spin;
        for (uint32 turn = 1;; turn++) {
            uint32 status = node.status.load(std::memory_order_acquire);
            if (status != WaitNode::kWaiting)
                return status;
            if (kill_pending())
                return kWaitInterrupted;
            cpu_relax();
            // The clock is read on every 64th turn only.
            if ((turn & 63) == 0 && monotonic_now() >= spinUntil)
                break;
        }
    }
    for (;;) {
        uint32 status = node.status.load(std::memory_order_acquire);
        if (status != WaitNode::kWaiting)
            return status;
        if (kill_pending())
            return kWaitInterrupted;
        if (deadline >= 0 && monotonic_now() >= deadline)
            return kWaitTimedOut;
        node.parker->Park(deadline);
    }
}

} // namespace kernel

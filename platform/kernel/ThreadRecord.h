// The platform's record of a thread it spawned.
#pragma once

#include "kernel/Kernel.h"
#include "kernel/KernelWait.h"
#include "kernel/Parker.h"
#include "kernel/WaitQueue.h"

#include <atomic>
#include <csetjmp>
#include <string>
#include <sys/types.h>

struct ThreadRecord {
    thread_id id = -1;
    std::string name;
    int32 priority = B_NORMAL_PRIORITY;
    thread_func function = nullptr;
    void* argument = nullptr;
    // The thread's own parker: every wait of the thread sleeps on it, so a kill wakes it there.
    Parker* parker = nullptr;
    // Where a killed thread jumps back to, in its entry function.
    sigjmp_buf exitJump;
    std::atomic<int32> waitState { kernel::kWaitSuspended };

    // Guarded by the thread table's lock.
    bool suspended = true;
    bool killed = false;
    ThreadSelf* self = nullptr; // while the OS thread runs
    pid_t tid = 0;
    WaitNode* startNode = nullptr; // the spawner's, until the thread has started
    WaitQueue joiners;
};

// The platform's record of a thread it spawned.
#pragma once

#include "kernel/Kernel.h"
#include "kernel/KernelWait.h"
#include "kernel/Mutex.h"
#include "kernel/Parker.h"
#include "kernel/WaitQueue.h"

#include <atomic>
#include <csetjmp>
#include <string>
#include <sys/types.h>

namespace kernel {
// The thread table's lock (Kernel.cpp): the table, and the fields of each record marked so.
Mutex& thread_table_lock();
} // namespace kernel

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

    bool suspended GUARDED_BY(kernel::thread_table_lock()) = true;
    bool killed GUARDED_BY(kernel::thread_table_lock()) = false;
    // While the OS thread runs.
    ThreadSelf* self GUARDED_BY(kernel::thread_table_lock()) = nullptr;
    pid_t tid GUARDED_BY(kernel::thread_table_lock()) = 0;
    // The spawner's, until the thread has started.
    WaitNode* startNode GUARDED_BY(kernel::thread_table_lock()) = nullptr;
    WaitQueue joiners GUARDED_BY(kernel::thread_table_lock());
};

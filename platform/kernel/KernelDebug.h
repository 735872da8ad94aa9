// Internal views of the kernel objects, for diagnostics and tests.
#pragma once

#include "kernel/Kernel.h"
#include "kernel/KernelWait.h"

#include <sys/types.h>

// Where a live spawned thread is blocked (kernel::kNotWaiting when it runs, or for an id that
// names no live thread).
kernel::WaitState get_thread_wait_state(thread_id thread);
// The OS's id (tid) of a live spawned thread, as in /proc/self/task; 0 for an unknown id.
pid_t get_thread_os_id(thread_id thread);

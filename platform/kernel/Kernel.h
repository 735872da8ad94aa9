// Threads, semaphores, sleeping and time.
//
// Contract:
// - Thread and semaphore ids count up from 1 and are never reused within a process. -1 and ids of
//   ended threads or deleted semaphores name nothing: wait_for_thread returns at once,
//   kill_thread, resume_thread, acquire_sem, release_sem and delete_sem fail with
//   B_BAD_THREAD_ID or B_BAD_SEM_ID and do nothing.
// - spawn_thread makes a suspended thread; resume_thread starts it. A thread ends when its
//   function returns or when it is killed.
// - kill_thread ends its target at once: no later than the target's next call into the platform,
//   or while the target is blocked in one (acquire_sem, snooze, wait_for_thread, a window lock).
//   The target's own frames are abandoned, not unwound (no destructors run in them), as on the
//   system this layer stands in for. A target that holds a window lock goes on until it has
//   released its last one, so no thread ever dies holding a lock of the platform's; blocking calls
//   it makes meanwhile return B_INTERRUPTED. Killing never ends the process, and the thread's
//   stack and record are released.
// - delete_sem wakes every waiter with B_BAD_SEM_ID, and every later acquire_sem on it fails.
// - Thread names reach the OS (which keeps 15 characters); the listing keeps the whole name.
// - Nothing here draws from the process-wide pseudo-random generator: it belongs to the add-on.
// - Priorities become nice values relative to the process's own: B_NORMAL_PRIORITY is the
//   process's nice value, each step below it one step nicer (B_LOW_PRIORITY: +5); higher
//   priorities are tried as lower nice values and stay normal when that is refused.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>
#include <vector>

using thread_func = int32 (*)(void* argument);

enum : int32 {
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
};

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* argument);
status_t resume_thread(thread_id thread);
// Waits until the thread has ended; *result receives its return value (B_INTERRUPTED when it was
// killed). Returns B_BAD_THREAD_ID at once for an id that names no live thread, B_NOT_ALLOWED for
// the calling thread itself. Waiting for a suspended thread resumes it.
status_t wait_for_thread(thread_id thread, status_t* result);
status_t kill_thread(thread_id thread);
// The id of the calling thread: a spawned thread's id, or -1 for a thread the platform did not
// start (the host's main thread, say). With a name: the live thread of that name with the lowest
// id, or B_NAME_NOT_FOUND.
thread_id find_thread(const char* name);
status_t snooze(bigtime_t microseconds);
// Microseconds since an arbitrary point (monotonic).
bigtime_t system_time();
// Levels of the platform's locks (window and looper locks, over all of them) that the calling
// thread holds: 0 where the lock rules want none held, as when stopping a saver.
int32 count_held_locks();

sem_id create_sem(int32 count, const char* name);
status_t acquire_sem(sem_id sem);
// Like acquire_sem, but gives up with B_TIMED_OUT after `timeout` microseconds (0: at once when no
// unit is free; negative: never).
status_t acquire_sem_timeout(sem_id sem, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t delete_sem(sem_id sem);

// The live kernel objects, for diagnostics and leak checks.
struct thread_info {
    thread_id thread;
    std::string name;
    int32 priority;
    bool suspended;
};

struct sem_info {
    sem_id sem;
    std::string name;
    int32 count; // units free; when threads wait, minus the number waiting
};

std::vector<thread_info> list_threads();
std::vector<sem_info> list_sems();

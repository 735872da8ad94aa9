// Spawning test threads from lambdas, waiting for states, and the leak check every test ends with.
#pragma once

#include "kernel/Kernel.h"
#include "kernel/KernelDebug.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/types.h>

// Spawns a platform thread running body. The body's closure is kept until the test ends, as a
// killed thread never destroys it.
thread_id spawn_test_thread(const char* name, std::function<int32()> body,
    int32 priority = B_NORMAL_PRIORITY, bool resume = true);

// How a thread ended, as seen by a platform thread that was already waiting for it: a thread
// that has ended names nothing, so waiting only after the event could miss its result.
struct ThreadEnd {
    std::atomic<bool> seen = false;
    status_t status = 0;
    status_t result = 0;
};
// Starts the watcher and returns once it waits; `thread` must be alive and not end meanwhile.
std::shared_ptr<ThreadEnd> watch_thread(thread_id thread);
// Waits (polling) until the watcher has seen the end; false on a hang.
bool await_end(const std::shared_ptr<ThreadEnd>& end);

// Polls (no ordering by sleeping) until predicate holds; false when the generous deadline passes.
bool eventually(const std::function<bool()>& predicate, bigtime_t timeout = 10000000);

bool wait_state_is(thread_id thread, kernel::WaitState state);
bool is_listed(thread_id thread);
// Live OS threads of the process (entries of /proc/self/task).
int count_os_threads();
// The OS thread's name as the system's tools show it.
std::string os_thread_name(pid_t tid);

// Every test ends with no live platform thread or semaphore left behind.
class KernelTest : public testing::Test {
protected:
    void TearDown() override;
};

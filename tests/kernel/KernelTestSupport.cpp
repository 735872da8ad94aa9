/*
 * Runs test closures on platform threads and polls kernel state until it matches. Closures live in
 * a shared list under a mutex, and each thread gets only a raw pointer into it. The fixture's
 * tear-down empties that list once no thread is listed any more.
 */
#include "KernelTestSupport.h"

#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Body {
    std::function<int32()> run;
};

std::mutex gBodiesLock;
std::vector<std::unique_ptr<Body>> gBodies;

int32 run_body(void* body)
{
    return static_cast<Body*>(body)->run();
}

} // namespace

thread_id spawn_test_thread(
    const char* name, std::function<int32()> body, int32 priority, bool resume)
{
    auto owned = std::make_unique<Body>(Body { std::move(body) });
    // The pointer stays good when the vector grows: only the unique_ptr moves, not the Body it
    // owns.
    Body* raw = owned.get();
    {
        std::lock_guard guard(gBodiesLock);
        gBodies.push_back(std::move(owned));
    }
    thread_id thread = spawn_thread(run_body, name, priority, raw);
    if (thread >= 0 && resume)
        resume_thread(thread);
    return thread;
}

bool eventually(const std::function<bool()>& predicate, bigtime_t timeout)
{
    bigtime_t deadline = system_time() + timeout;
    while (!predicate()) {
        if (system_time() > deadline)
            return predicate();
        snooze(200);
    }
    return true;
}

std::shared_ptr<ThreadEnd> watch_thread(thread_id thread)
{
    auto end = std::make_shared<ThreadEnd>();
    // The closure holds its own reference to the ThreadEnd, so the watcher can still write to it
    // if the caller has dropped theirs.
    thread_id watcher = spawn_test_thread("watcher", [end, thread] {
        status_t result = 0;
        end->status = wait_for_thread(thread, &result);
        end->result = result;
        // Stored last with release order: await_end's acquire load that sees true also sees status
        // and result.
        end->seen.store(true, std::memory_order_release);
        return int32(0);
    });
    EXPECT_TRUE(wait_state_is(watcher, kernel::kWaitThread));
    return end;
}

bool await_end(const std::shared_ptr<ThreadEnd>& end)
{
    return eventually([&] { return end->seen.load(std::memory_order_acquire); });
}

bool wait_state_is(thread_id thread, kernel::WaitState state)
{
    return eventually([&] { return get_thread_wait_state(thread) == state; });
}

bool is_listed(thread_id thread)
{
    for (const thread_info& info : list_threads()) {
        if (info.thread == thread)
            return true;
    }
    return false;
}

int count_os_threads()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            // Skips the "." and ".." entries, which are not threads.
            if (entry->d_name[0] != '.')
                count++;
        }
        closedir(dir);
    }
    return count;
}

std::string os_thread_name(pid_t tid)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

void KernelTest::TearDown()
{
    // Polled, since a thread may still be on its way out when the test body returns.
    bool ended = eventually([] { return list_threads().empty(); });
    EXPECT_TRUE(ended) << "threads left running";
    EXPECT_TRUE(list_sems().empty()) << "semaphores left behind";
    // Bodies of threads that still run must stay.
    std::lock_guard guard(gBodiesLock);
    if (ended)
        gBodies.clear();
}

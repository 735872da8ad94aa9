// kill_thread: where a thread ends, what it leaves behind, and what it must not break.
#include "KernelTestSupport.h"
#include "kernel/RecursiveLock.h"

#include <atomic>
#include <fstream>
#include <string>

namespace {

class Kill : public KernelTest { };

// What a victim may block on: a semaphore nobody releases, a thread that waits on it, and a lock
// the test holds. `progress` counts a busy victim's rounds.
struct Blockers {
    sem_id never;
    thread_id sleeper;
    RecursiveLock& lock;
    std::atomic<int>& progress;
};

// What the victim does when it is killed.
struct Blocking {
    const char* what;
    kernel::WaitState state; // where it waits; kNotWaiting for a busy thread
    bool resume;
    void (*block)(Blockers& on); // what the victim does once it has started
};

std::string blocking_name(const testing::TestParamInfo<Blocking>& param)
{
    std::string name = param.param.what;
    for (char& c : name)
        c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class KillWhileBlocked : public KernelTest, public testing::WithParamInterface<Blocking> { };

TEST_P(KillWhileBlocked, EndsAtOnceAndIsGone)
{
    const Blocking& blocking = GetParam();
    sem_id never = create_sem(0, "never");
    RecursiveLock lock;
    ASSERT_TRUE(lock.Lock()); // held by the test throughout
    thread_id sleeper = spawn_test_thread("sleeper", [never] { return acquire_sem(never); });
    ASSERT_TRUE(wait_state_is(sleeper, kernel::kWaitSemaphore));
    std::atomic<int> progress = 0;
    std::atomic<bool> after = false;

    Blockers blockers { never, sleeper, lock, progress };
    thread_id victim = spawn_test_thread(
        "victim",
        [&]() -> int32 {
            progress = 1;
            blocking.block(blockers);
            after = true;
            return 0;
        },
        B_NORMAL_PRIORITY, blocking.resume);

    if (blocking.state != kernel::kNotWaiting)
        ASSERT_TRUE(wait_state_is(victim, blocking.state));
    else
        ASSERT_TRUE(eventually([&] { return progress > 1000; }));

    if (blocking.resume) {
        auto end = watch_thread(victim);
        EXPECT_EQ(kill_thread(victim), B_OK);
        ASSERT_TRUE(await_end(end));
        EXPECT_EQ(end->status, B_OK);
        EXPECT_EQ(end->result, B_INTERRUPTED);
    } else {
        // Waiting for it would start it.
        EXPECT_EQ(kill_thread(victim), B_OK);
        ASSERT_TRUE(eventually([&] { return !is_listed(victim); }));
        EXPECT_EQ(progress, 0);
    }
    EXPECT_FALSE(after);
    EXPECT_FALSE(is_listed(victim));
    EXPECT_EQ(kill_thread(victim), B_BAD_THREAD_ID);
    status_t result = 0;
    EXPECT_EQ(wait_for_thread(victim, &result), B_BAD_THREAD_ID);

    // What it waited on is as it was: the lock is still ours and not waited for, the semaphore
    // still blocks the sleeper.
    EXPECT_EQ(lock.CountWaiters(), 0);
    EXPECT_EQ(lock.CountLocks(), 1);
    EXPECT_EQ(list_sems()[0].count, -1);
    EXPECT_EQ(get_thread_wait_state(sleeper), kernel::kWaitSemaphore);
    lock.Unlock();
    kill_thread(sleeper);
    wait_for_thread(sleeper, nullptr);
    delete_sem(never);
}

INSTANTIATE_TEST_SUITE_P(Kernel, KillWhileBlocked,
    testing::Values(
        // Never resumed, so it never gets to its action.
        Blocking { "suspended", kernel::kWaitSuspended, false, [](Blockers&) {} },
        Blocking { "semaphore", kernel::kWaitSemaphore, true,
            [](Blockers& on) { acquire_sem(on.never); } },
        Blocking { "semaphore with timeout", kernel::kWaitSemaphore, true,
            [](Blockers& on) { acquire_sem_timeout(on.never, 60000000); } },
        Blocking { "snooze", kernel::kWaitSnooze, true, [](Blockers&) { snooze(60000000); } },
        Blocking { "thread", kernel::kWaitThread, true,
            [](Blockers& on) { wait_for_thread(on.sleeper, nullptr); } },
        Blocking { "lock", kernel::kWaitLock, true, [](Blockers& on) { on.lock.Lock(); } },
        Blocking { "busy", kernel::kNotWaiting, true,
            [](Blockers& on) {
                for (;;) {
                    system_time();
                    on.progress++;
                }
            } }),
    blocking_name);

TEST_F(Kill, AHolderEndsAtItsLastUnlock)
{
    RecursiveLock lock;
    RecursiveLock other;
    sem_id holding = create_sem(0, "holding");
    sem_id never = create_sem(0, "never");
    struct Seen {
        std::atomic<status_t> acquire = 0, snooze = 0, wait = 0;
        std::atomic<int> otherLock = -1, relock = -1;
        std::atomic<bool> afterFirstUnlock = false, afterLastUnlock = false;
    } seen;
    thread_id sleeper = spawn_test_thread("sleeper", [never] { return acquire_sem(never); });

    thread_id holder = spawn_test_thread("holder", [&]() -> int32 {
        lock.Lock();
        lock.Lock();
        release_sem(holding);
        // Killed from here on: every blocking call gives up, the thread goes on.
        seen.acquire = acquire_sem(never);
        seen.snooze = snooze(60000000);
        seen.wait = wait_for_thread(sleeper, nullptr);
        seen.otherLock = other.Lock();
        seen.relock = lock.Lock();
        lock.Unlock();
        lock.Unlock();
        seen.afterFirstUnlock = true;
        lock.Unlock();
        seen.afterLastUnlock = true;
        return 0;
    });
    ASSERT_EQ(acquire_sem(holding), B_OK);
    auto end = watch_thread(holder);
    ASSERT_EQ(kill_thread(holder), B_OK);

    ASSERT_TRUE(await_end(end));
    EXPECT_EQ(end->result, B_INTERRUPTED);
    EXPECT_EQ(seen.acquire, B_INTERRUPTED);
    EXPECT_EQ(seen.snooze, B_INTERRUPTED);
    EXPECT_EQ(seen.wait, B_INTERRUPTED);
    EXPECT_EQ(seen.otherLock, 0);
    EXPECT_EQ(seen.relock, 1);
    EXPECT_TRUE(seen.afterFirstUnlock);
    EXPECT_FALSE(seen.afterLastUnlock);
    EXPECT_EQ(other.Acquisitions(), 0u);

    // It died holding nothing.
    EXPECT_TRUE(lock.Lock());
    EXPECT_EQ(lock.CountLocks(), 1);
    lock.Unlock();
    EXPECT_TRUE(wait_state_is(sleeper, kernel::kWaitSemaphore));
    kill_thread(sleeper);
    wait_for_thread(sleeper, nullptr);
    delete_sem(holding);
    delete_sem(never);
}

TEST_F(Kill, SelfKillEndsTheCallerAtOnce)
{
    std::atomic<bool> after = false;
    thread_id thread = spawn_test_thread(
        "suicide",
        [&] {
            kill_thread(find_thread(nullptr));
            after = true;
            return int32(0);
        },
        B_NORMAL_PRIORITY, false);
    status_t result = 0;
    EXPECT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, B_INTERRUPTED);
    EXPECT_FALSE(after);
}

TEST_F(Kill, SelfKillUnderALockEndsAtTheUnlock)
{
    RecursiveLock lock;
    std::atomic<int> stage = 0;
    thread_id thread = spawn_test_thread(
        "suicide",
        [&] {
            lock.Lock();
            kill_thread(find_thread(nullptr));
            stage = 1;
            lock.Unlock();
            stage = 2;
            return int32(0);
        },
        B_NORMAL_PRIORITY, false);
    status_t result = 0;
    EXPECT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, B_INTERRUPTED);
    EXPECT_EQ(stage, 1);
    EXPECT_TRUE(lock.Lock());
    lock.Unlock();
}

TEST_F(Kill, WaitersOfAKilledThreadReturn)
{
    sem_id never = create_sem(0, "never");
    thread_id target = spawn_test_thread("target", [never] { return acquire_sem(never); });
    std::atomic<status_t> seen = 0;
    thread_id waiter = spawn_test_thread("waiter", [&] {
        status_t result = 0;
        wait_for_thread(target, &result);
        seen = result;
        return int32(0);
    });
    ASSERT_TRUE(wait_state_is(waiter, kernel::kWaitThread));
    ASSERT_TRUE(wait_state_is(target, kernel::kWaitSemaphore));
    kill_thread(target);
    wait_for_thread(waiter, nullptr);
    EXPECT_EQ(seen, B_INTERRUPTED);
    delete_sem(never);
}

// Killed threads are ended, not parked: neither OS threads nor their stacks pile up.
TEST_F(Kill, LeavesNoThreadsOrStacksBehind)
{
    auto virtual_kb = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0)
                return std::stol(line.substr(7));
        }
        return 0L;
    };
    sem_id never = create_sem(0, "never");
    auto kill_many = [never](int count) {
        for (int i = 0; i < count; i++) {
            thread_id thread = spawn_test_thread("doomed", [never] { return acquire_sem(never); });
            if (i % 2 == 0) {
                ASSERT_TRUE(wait_state_is(thread, kernel::kWaitSemaphore));
            }
            kill_thread(thread);
            wait_for_thread(thread, nullptr);
            ASSERT_FALSE(is_listed(thread));
        }
    };
    // The first round lets the C library (and a sanitizer's runtime) set up what it keeps for
    // reuse: stacks, heap arenas, helper threads.
    kill_many(50);
    ASSERT_TRUE(eventually([] { return list_threads().empty(); }));
    int threadsBefore = count_os_threads();
    long virtualBefore = virtual_kb();
    kill_many(200);
    EXPECT_TRUE(eventually([&] { return count_os_threads() <= threadsBefore; }));
    // 200 abandoned stacks of 8 MB would show as 1.6 GB; a new heap arena or two may not.
    EXPECT_LT(virtual_kb() - virtualBefore, 256 * 1024);
    EXPECT_EQ(list_sems()[0].count, 0);
    delete_sem(never);
}

} // namespace

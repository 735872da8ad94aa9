// Spawning, resuming, waiting for and finding threads; names and priorities as the OS sees them.
#include "KernelTestSupport.h"
#include "kernel/RecursiveLock.h"

#include <atomic>
#include <climits>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs threads through spawning, resuming, waiting, killing and lookup, and compares their names
// and nice values with what the operating system reports. Many tests spawn a thread suspended, by
// passing false last, and let wait_for_thread start it, so it cannot end and drop out before it is
// waited for. Others park a thread on a gate semaphore, confirm with wait_state_is that it is
// blocked there, and then release the gate. The priority tests return own_nice from inside a
// thread; it passes the thread's own id to getpriority, because Linux keeps a nice value per
// thread.
int own_nice()
{
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

// A low-priority thread starts a normal one; returns the normal one's nice value, and puts the low
// one's in *lowNice when asked.
int nice_of_a_normal_thread_of_a_low_one(int* lowNice)
{
    // Nice values run from -20 to 19, so -100 still being there means the thread never reported.
    std::atomic<int> low = -100;
    thread_id thread = spawn_test_thread(
        "low",
        [&] {
            low = own_nice();
            thread_id normal = spawn_test_thread(
                "normal", [] { return int32(own_nice()); }, B_NORMAL_PRIORITY, false);
            status_t nice = -100;
            // The normal thread's nice value leaves through two waits: it is that thread's result,
            // which the low one returns as its own. Waiting here also ends the inner thread before
            // the outer one.
            wait_for_thread(normal, &nice);
            return nice;
        },
        B_LOW_PRIORITY, false);
    status_t nice = -100;
    wait_for_thread(thread, &nice);
    if (lowNice != nullptr)
        *lowNice = low;
    return nice;
}

class Threads : public KernelTest { };

TEST_F(Threads, IdsCountUpAndAreNeverReused)
{
    // Starting from 0 makes the first comparison also require a positive id.
    thread_id last = 0;
    for (int i = 0; i < 20; i++) {
        // Suspended, so that it is still there to wait for (which resumes it).
        thread_id thread = spawn_test_thread(
            "counted", [i] { return int32(i); }, B_NORMAL_PRIORITY, false);
        ASSERT_GT(thread, last);
        last = thread;
        // Odd rounds kill a thread that never ran and even rounds let one finish, so neither way
        // of ending may free its id for the next spawn.
        if (i % 2 == 1) {
            kill_thread(thread);
            ASSERT_TRUE(eventually([&] { return !is_listed(thread); }));
            continue;
        }
        status_t result = -1;
        ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
        EXPECT_EQ(result, i);
    }
}

TEST_F(Threads, IdsThatNameNoThreadAreHarmless)
{
    thread_id ended = spawn_test_thread(
        "ended", [] { return int32(0); }, B_NORMAL_PRIORITY, false);
    ASSERT_EQ(wait_for_thread(ended, nullptr), B_OK);

    // A bystander must not be touched by any of the calls below.
    sem_id gate = create_sem(0, "gate");
    thread_id bystander = spawn_test_thread("bystander", [gate] { return acquire_sem(gate); });
    ASSERT_TRUE(wait_state_is(bystander, kernel::kWaitSemaphore));

    // The list mixes ids that are never valid, one whose thread has ended and been waited for, and
    // two above those handed out so far.
    for (thread_id thread : { thread_id(-1), thread_id(0), ended, bystander + 1000, INT32_MAX }) {
        SCOPED_TRACE(thread);
        // An arbitrary mark: a failed wait must leave the caller's result untouched.
        status_t result = 12345;
        bigtime_t start = system_time();
        EXPECT_EQ(wait_for_thread(thread, &result), B_BAD_THREAD_ID);
        // The bound is one second, enough to tell an immediate refusal from a wait that blocks.
        EXPECT_LT(system_time() - start, 1000000);
        EXPECT_EQ(result, 12345);
        EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);
        EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
    }

    // Still listed and still blocked on the gate, so no kill or resume reached the bystander. Its
    // B_OK result further down shows that its wait was not interrupted either.
    EXPECT_TRUE(is_listed(bystander));
    EXPECT_EQ(get_thread_wait_state(bystander), kernel::kWaitSemaphore);
    auto end = watch_thread(bystander);
    release_sem(gate);
    ASSERT_TRUE(await_end(end));
    EXPECT_EQ(end->status, B_OK);
    EXPECT_EQ(end->result, B_OK);
    delete_sem(gate);
}

TEST_F(Threads, StartSuspendedAndRunOnceResumed)
{
    std::atomic<bool> ran = false;
    sem_id gate = create_sem(0, "gate");
    thread_id thread = spawn_test_thread(
        "suspended",
        [&] {
            ran = true;
            acquire_sem(gate);
            return int32(42);
        },
        B_NORMAL_PRIORITY, false);
    ASSERT_GT(thread, 0);

    std::vector<thread_info> threads = list_threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].thread, thread);
    EXPECT_EQ(threads[0].name, "suspended");
    EXPECT_EQ(threads[0].priority, B_NORMAL_PRIORITY);
    EXPECT_TRUE(threads[0].suspended);
    EXPECT_EQ(get_thread_wait_state(thread), kernel::kWaitSuspended);
    // The thread is listed, named and given its priority before its function has been entered.
    EXPECT_FALSE(ran);

    EXPECT_EQ(resume_thread(thread), B_OK);
    // ran is set before the gate is acquired, so once the thread is seen waiting there the next
    // check cannot come too early.
    ASSERT_TRUE(wait_state_is(thread, kernel::kWaitSemaphore));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(list_threads()[0].suspended);
    // The thread is blocked but no longer suspended, and resuming applies to suspended threads
    // alone.
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);

    // The watch is taken before the gate opens, because the thread may be gone a moment after the
    // release.
    auto end = watch_thread(thread);
    release_sem(gate);
    ASSERT_TRUE(await_end(end));
    EXPECT_EQ(end->status, B_OK);
    EXPECT_EQ(end->result, 42);
    EXPECT_FALSE(is_listed(thread));
    delete_sem(gate);
}

TEST_F(Threads, WaitingForASuspendedThreadStartsIt)
{
    thread_id thread = spawn_test_thread(
        "never resumed", [] { return int32(7); }, B_NORMAL_PRIORITY, false);
    status_t result = 0;
    EXPECT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, 7);
}

TEST_F(Threads, EveryWaiterGetsTheResult)
{
    sem_id gate = create_sem(0, "gate");
    thread_id target = spawn_test_thread("target", [gate] {
        acquire_sem(gate);
        return int32(99);
    });
    std::atomic<status_t> seen[3] = { 0, 0, 0 };
    thread_id waiters[3];
    for (int i = 0; i < 3; i++) {
        waiters[i] = spawn_test_thread("waiter", [&, i] {
            status_t result = 0;
            status_t status = wait_for_thread(target, &result);
            // Folds both outcomes into one number: a failed wait stores its error code, which then
            // shows up as a mismatch with 99.
            seen[i] = status == B_OK ? result : status;
            return int32(0);
        });
        // With every waiter blocked on the target before the gate opens, one ending has to deliver
        // its result to three waits at once.
        ASSERT_TRUE(wait_state_is(waiters[i], kernel::kWaitThread));
    }
    release_sem(gate);
    for (int i = 0; i < 3; i++) {
        wait_for_thread(waiters[i], nullptr);
        EXPECT_EQ(seen[i], 99);
    }
    delete_sem(gate);
}

TEST_F(Threads, WaitingForOneselfFailsAtOnce)
{
    // The thread returns the status of its wait on itself, so the outer wait succeeds and carries
    // B_NOT_ALLOWED out as the result.
    thread_id thread = spawn_test_thread(
        "self", [] { return wait_for_thread(find_thread(nullptr), nullptr); }, B_NORMAL_PRIORITY,
        false);
    status_t result = 0;
    ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, B_NOT_ALLOWED);
}

TEST_F(Threads, FindThread)
{
    // The thread running the test was not spawned through spawn_thread, so it has no id to report.
    EXPECT_EQ(find_thread(nullptr), -1);
    std::atomic<thread_id> seen = 0;
    sem_id gate = create_sem(0, "gate");
    thread_id thread = spawn_test_thread("SaverTick", [&] {
        seen = find_thread(nullptr);
        return acquire_sem(gate);
    });
    ASSERT_TRUE(wait_state_is(thread, kernel::kWaitSemaphore));
    EXPECT_EQ(seen, thread);
    EXPECT_EQ(find_thread("SaverTick"), thread);
    // A lookup needs the whole name; a prefix of a live thread's name finds nothing.
    EXPECT_EQ(find_thread("Saver"), B_NAME_NOT_FOUND);
    release_sem(gate);
    wait_for_thread(thread, nullptr);
    EXPECT_EQ(find_thread("SaverTick"), B_NAME_NOT_FOUND);
    delete_sem(gate);
}

TEST_F(Threads, NamesReachTheOperatingSystem)
{
    // Linux keeps 15 characters of a thread name. The 16 of KorveSaverThread therefore lose the
    // last one in the system's view, while list_threads still gives the full name.
    struct Case {
        const char* name;
        const char* osName;
    };
    const Case cases[] = {
        { "SaverTick", "SaverTick" },
        { "Scroller", "Scroller" },
        { "KorveSaverThread", "KorveSaverThrea" },
        { "a name far longer than the system keeps", "a name far long" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        thread_id thread = spawn_test_thread(
            c.name, [] { return int32(0); }, B_NORMAL_PRIORITY, false);
        // Read while the thread is still suspended, so the system must know the name before the
        // thread's function runs.
        EXPECT_EQ(os_thread_name(get_thread_os_id(thread)), c.osName);
        ASSERT_EQ(list_threads().size(), 1u);
        EXPECT_EQ(list_threads()[0].name, c.name);
        resume_thread(thread);
        wait_for_thread(thread, nullptr);
    }
}

TEST_F(Threads, PrioritiesBecomeNiceValues)
{
    struct Case {
        int32 priority;
        int niceAbove; // above the spawning thread's nice value
    };
    const Case cases[] = {
        { B_NORMAL_PRIORITY, 0 },
        { B_LOW_PRIORITY, 5 },
        { 1, 9 },
    };
    int base = own_nice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        thread_id thread = spawn_test_thread(
            "prio", [] { return int32(own_nice()); }, c.priority, false);
        status_t nice = -100;
        wait_for_thread(thread, &nice);
        // Nice values stop at 19: with a base of 12, the offset of 9 would give 21 and is expected
        // as 19.
        EXPECT_EQ(nice, std::min(19, base + c.niceAbove));
    }

    // Higher priorities are tried; without the privilege they stay at the normal nice value.
    thread_id urgent = spawn_test_thread(
        "urgent", [] { return int32(own_nice()); }, B_URGENT_DISPLAY_PRIORITY, false);
    status_t nice = -100;
    wait_for_thread(urgent, &nice);
    // The outcome depends on the privileges of the test run, so anything from ten steps below the
    // base up to the base itself is accepted.
    EXPECT_LE(nice, base);
    EXPECT_GE(nice, base - 10);
}

TEST_F(Threads, ANormalThreadSpawnedByALowOneRunsAtNormalPriority)
{
    // The saver's low-priority tick thread starts the normal-priority renderer.
    int base = own_nice();
    // A first thread lets a sanitizer's runtime start its own helper thread before we count.
    wait_for_thread(spawn_test_thread(
                        "warm-up", [] { return int32(0); }, B_NORMAL_PRIORITY, false),
        nullptr);
    int osThreads = count_os_threads();
    EXPECT_EQ(nice_of_a_normal_thread_of_a_low_one(nullptr), base);
    // Whatever helped is gone with the threads: a stopped saver leaves no thread behind.
    EXPECT_TRUE(eventually([&] { return count_os_threads() <= osThreads; }));
}

// Without privilege a thread can raise its nice value but never lower it, and new threads inherit
// their creator's: a normal thread started by a low one must still end up at normal priority.
TEST_F(Threads, WithoutPrivilegeANormalThreadOfALowOneStillRunsAtNormalPriority)
{
    // This style runs the test binary again for the child instead of going on in a bare fork,
    // which matters because the child spawns threads. The change of user id stays in that child
    // too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code tells the outcomes apart: 2 when it could not give up root, 3 when a
    // nice value was wrong. Requiring the low thread to be at base + 5 proves that it really was
    // lowered, as otherwise a normal result would show nothing.
    EXPECT_EXIT(
        {
            int base = own_nice();
            if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
                _exit(2);
            int lowNice = -100;
            int nice = nice_of_a_normal_thread_of_a_low_one(&lowNice);
            _exit(lowNice == base + 5 && nice == base ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Threads, ThreadsThePlatformDidNotStartUseEverything)
{
    RecursiveLock lock;
    sem_id sem = create_sem(0, "foreign");
    std::atomic<bool> done = false;
    std::thread foreign([&] {
        EXPECT_EQ(find_thread(nullptr), -1);
        EXPECT_EQ(snooze(100), B_OK);
        EXPECT_EQ(acquire_sem(sem), B_OK);
        EXPECT_TRUE(lock.Lock());
        EXPECT_TRUE(lock.IsLockedByCurrentThread());
        lock.Unlock();
        thread_id child = spawn_test_thread(
            "child", [] { return int32(5); }, B_NORMAL_PRIORITY, false);
        status_t result = 0;
        EXPECT_EQ(wait_for_thread(child, &result), B_OK);
        EXPECT_EQ(result, 5);
        done = true;
    });
    // The foreign thread cannot get past its semaphore before the release below, so its child does
    // not exist yet. An empty list thus means that the foreign thread itself is not listed.
    EXPECT_TRUE(list_threads().empty());
    EXPECT_TRUE(eventually([&] { return list_sems()[0].count == -1; }));
    release_sem(sem);
    foreign.join();
    EXPECT_TRUE(done);
    delete_sem(sem);
}

TEST_F(Threads, AnEscapingExceptionEndsOnlyItsThread)
{
    // The return type has to be spelled out: a lambda that only throws would be deduced to return
    // void.
    thread_id thread = spawn_test_thread(
        "thrower", []() -> int32 { throw std::runtime_error("out"); }, B_NORMAL_PRIORITY, false);
    status_t result = 0;
    // The wait itself succeeds; the escaped exception shows only in the thread's result.
    EXPECT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, B_ERROR);
}

TEST_F(Threads, SpawnRejectsAMissingFunction)
{
    EXPECT_EQ(spawn_thread(nullptr, "nothing", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
}

TEST_F(Threads, SnoozeSleepsAtLeastTheTimeGiven)
{
    bigtime_t start = system_time();
    EXPECT_EQ(snooze(20000), B_OK);
    EXPECT_GE(system_time() - start, 20000);
    // Zero and negative times count as success, so a caller need not check a computed delay that
    // has already passed.
    EXPECT_EQ(snooze(0), B_OK);
    EXPECT_EQ(snooze(-5), B_OK);
}

} // namespace

// The lock-order checks of debug builds: waiting for a thread to end while holding a lock it waits
// for stops the program, whichever of the two waits first; waiting under a lock for a thread that
// does not want it, or taking a lock whose owner waits for someone else, goes on. Release builds
// check nothing, so there the deadlocks are left out.
#include "KernelTestSupport.h"
#include "kernel/RecursiveLock.h"

#include <atomic>

namespace {

class LockOrder : public KernelTest {
protected:
    RecursiveLock lock;
};

// The deadlocks the checks stop.
class LockOrderDeath : public LockOrder {
protected:
    void SetUp() override
    {
#ifdef NDEBUG
        GTEST_SKIP() << "the lock-order checks are compiled into debug builds only";
#endif
        // The program has threads when the check fires: the child starts afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

constexpr const char* kWaitUnderLock = "wait_for_thread while holding a lock";
constexpr const char* kLockOfAWaiter = "a thread waits for a lock whose owner waits for it to end";

TEST_F(LockOrderDeath, WaitingForAThreadQueuedForTheLockYouHoldStops)
{
    EXPECT_DEATH(
        {
            lock.Lock();
            thread_id wanting = spawn_test_thread("wanting", [this] {
                lock.Lock();
                lock.Unlock();
                return 0;
            });
            if (!wait_state_is(wanting, kernel::kWaitLock))
                _exit(0);
            wait_for_thread(wanting, nullptr);
        },
        kWaitUnderLock);
}

TEST_F(LockOrderDeath, QueueingForALockWhoseOwnerWaitsForYouStops)
{
    EXPECT_DEATH(
        {
            std::atomic<thread_id> owner = -1;
            thread_id wanting = spawn_test_thread(
                "wanting",
                [&] {
                    // Only once the owner waits for this thread to end.
                    if (!wait_state_is(owner, kernel::kWaitThread))
                        _exit(0);
                    lock.Lock();
                    lock.Unlock();
                    return 0;
                },
                B_NORMAL_PRIORITY, false);
            owner = spawn_test_thread("owner", [&] {
                lock.Lock();
                wait_for_thread(wanting, nullptr);
                lock.Unlock();
                return 0;
            });
            wait_for_thread(owner, nullptr);
        },
        kLockOfAWaiter);
}

// What the rules allow: under a lock, waiting for a thread that never wants it; and taking a lock
// whose owner is waiting for some other thread.
TEST_F(LockOrder, WaitsThatCannotDeadlockGoOn)
{
    RecursiveLock other;
    ASSERT_TRUE(lock.Lock());
    // Suspended until the wait resumes it, so it is alive when the wait begins.
    thread_id elsewhere = spawn_test_thread(
        "elsewhere",
        [&] {
            other.Lock();
            other.Unlock();
            return 0;
        },
        B_NORMAL_PRIORITY, false);
    status_t result = -1;
    EXPECT_EQ(wait_for_thread(elsewhere, &result), B_OK);
    EXPECT_EQ(result, 0);

    sem_id go = create_sem(0, "go");
    thread_id sleeper = spawn_test_thread("sleeper", [go] { return acquire_sem(go); });
    thread_id owner = spawn_test_thread("owner", [&] {
        other.Lock();
        wait_for_thread(sleeper, nullptr);
        other.Unlock();
        return 0;
    });
    ASSERT_TRUE(wait_state_is(owner, kernel::kWaitThread));
    std::atomic<bool> taken = false;
    thread_id taker = spawn_test_thread("taker", [&] {
        taken = other.Lock();
        other.Unlock();
        return 0;
    });
    ASSERT_TRUE(wait_state_is(taker, kernel::kWaitLock));
    release_sem(go);
    EXPECT_TRUE(eventually([&] { return taken.load(); }));
    wait_for_thread(taker, nullptr);
    wait_for_thread(owner, nullptr);
    delete_sem(go);
    lock.Unlock();
}

} // namespace

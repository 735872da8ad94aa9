// The window lock: recursion, exclusion, fairness under a tight relocking loop, killed waiters,
// and closing.
#include "kernel/RecursiveLock.h"

#include "KernelTestSupport.h"
#include "kernel/AutoLocker.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class WindowLock : public KernelTest {
protected:
    RecursiveLock lock;
};

// Unlock() by a thread that does not hold the lock: release builds ignore it, as the tests check;
// debug builds assert, so there the call is left out.
void unlock_not_held(RecursiveLock& lock)
{
#ifdef NDEBUG
    lock.Unlock();
#else
    (void)lock;
#endif
}

TEST_F(WindowLock, IsRecursiveAndUnlockReleasesOneLevel)
{
    EXPECT_FALSE(lock.IsLockedByCurrentThread());
    EXPECT_EQ(lock.CountLocks(), 0);
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock());
    EXPECT_EQ(lock.CountLocks(), 3);
    EXPECT_TRUE(lock.IsLockedByCurrentThread());

    std::atomic<bool> got = false;
    thread_id other = spawn_test_thread("other", [&] {
        EXPECT_FALSE(lock.IsLockedByCurrentThread());
        EXPECT_EQ(lock.CountLocks(), 0);
        unlock_not_held(lock);
        got = lock.Lock();
        EXPECT_EQ(lock.CountLocks(), 1);
        lock.Unlock();
        return int32(0);
    });
    ASSERT_TRUE(wait_state_is(other, kernel::kWaitLock));
    lock.Unlock();
    EXPECT_EQ(lock.CountLocks(), 2);
    lock.Unlock();
    EXPECT_EQ(lock.CountLocks(), 1);
    EXPECT_FALSE(got);
    EXPECT_EQ(lock.CountWaiters(), 1);
    lock.Unlock();
    EXPECT_EQ(lock.CountLocks(), 0);
    wait_for_thread(other, nullptr);
    EXPECT_TRUE(got);
    // Free-to-held transitions only: one each, the relocks not counted.
    EXPECT_EQ(lock.Acquisitions(), 2u);
}

TEST_F(WindowLock, ExcludesAcrossPlatformAndOtherThreads)
{
    constexpr int kRounds = 20000;
    long counter = 0; // plain on purpose: the lock alone protects it
    auto work = [&] {
        for (int i = 0; i < kRounds; i++) {
            AutoLocker<RecursiveLock> outer(lock);
            AutoLocker<RecursiveLock> inner(lock);
            counter++;
        }
    };
    std::vector<thread_id> spawned;
    for (int i = 0; i < 3; i++)
        spawned.push_back(spawn_test_thread("worker", [&] {
            work();
            return int32(0);
        }));
    std::thread foreign(work);
    work();
    foreign.join();
    for (thread_id thread : spawned)
        wait_for_thread(thread, nullptr);
    EXPECT_EQ(counter, 5L * kRounds);
    EXPECT_LE(lock.Acquisitions(), uint64(5 * kRounds));
    EXPECT_EQ(lock.CountWaiters(), 0);
}

// The renderer relocks once a pixel; the window's thread must still get in promptly.
TEST_F(WindowLock, AWaiterGetsInWhileAnotherRelocksInATightLoop)
{
    std::atomic<bool> stop = false;
    std::atomic<long> spins = 0;
    auto relock = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            lock.Lock();
            spins.fetch_add(1, std::memory_order_relaxed);
            lock.Unlock();
        }
        return int32(0);
    };
    thread_id renderer = spawn_test_thread("renderer", relock);
    ASSERT_TRUE(eventually([&] { return spins > 1000; }));

    bigtime_t worst = 0;
    for (int i = 0; i < 200; i++) {
        long before = spins;
        bigtime_t start = system_time();
        ASSERT_TRUE(lock.Lock());
        worst = std::max(worst, system_time() - start);
        lock.Unlock();
        // The renderer gets its turn between ours, too.
        ASSERT_TRUE(eventually([&] { return spins > before; }));
    }
    stop = true;
    wait_for_thread(renderer, nullptr);
    // A bound that only catches starvation; the figures are in the benchmark.
    EXPECT_LT(worst, 2000000);
}

// The saver's destructor holds the window lock and kills a render thread that is often queued
// for it: the dead waiter must leave the queue, or every later locker would hang.
class KilledWaiter : public WindowLock, public testing::WithParamInterface<int> { };

TEST_P(KilledWaiter, LeavesTheQueueCleanly)
{
    int victim = GetParam();
    std::mutex orderLock;
    std::vector<int> order;
    ASSERT_TRUE(lock.Lock());
    thread_id waiters[3];
    for (int i = 0; i < 3; i++) {
        waiters[i] = spawn_test_thread("KorveSaverThread", [&, i] {
            lock.Lock();
            {
                std::lock_guard guard(orderLock);
                order.push_back(i);
            }
            lock.Unlock();
            return int32(0);
        });
        ASSERT_TRUE(eventually([&] { return lock.CountWaiters() == i + 1; }));
    }

    auto end = watch_thread(waiters[victim]);
    ASSERT_EQ(kill_thread(waiters[victim]), B_OK);
    ASSERT_TRUE(await_end(end));
    EXPECT_EQ(end->result, B_INTERRUPTED);
    EXPECT_FALSE(is_listed(waiters[victim]));
    EXPECT_EQ(lock.CountWaiters(), 2);

    lock.Unlock();
    for (int i = 0; i < 3; i++)
        wait_for_thread(waiters[i], nullptr);
    std::vector<int> expected;
    for (int i = 0; i < 3; i++) {
        if (i != victim)
            expected.push_back(i);
    }
    EXPECT_EQ(order, expected);

    // Later lockers get in.
    thread_id later = spawn_test_thread(
        "later",
        [&] {
            bool locked = lock.Lock();
            lock.Unlock();
            return int32(locked);
        },
        B_NORMAL_PRIORITY, false);
    status_t result = 0;
    wait_for_thread(later, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(lock.Lock());
    lock.Unlock();
}

std::string victim_name(const testing::TestParamInfo<int>& param)
{
    static const char* const names[] = { "Oldest", "Middle", "Newest" };
    return names[param.param];
}

INSTANTIATE_TEST_SUITE_P(Kernel, KilledWaiter, testing::Values(0, 1, 2), victim_name);

// Kill and hand-over racing for one waiter: whichever wins, the lock is never left to a dead
// thread.
TEST_F(WindowLock, KillRacingUnlockNeverStrandsTheLock)
{
    for (int i = 0; i < 200; i++) {
        ASSERT_TRUE(lock.Lock());
        thread_id waiter = spawn_test_thread("waiter", [&] {
            lock.Lock();
            lock.Unlock();
            return int32(0);
        });
        ASSERT_TRUE(eventually([&] { return lock.CountWaiters() == 1; }));
        if (i % 2 == 0) {
            kill_thread(waiter);
            lock.Unlock();
        } else {
            lock.Unlock();
            kill_thread(waiter);
        }
        wait_for_thread(waiter, nullptr);
        ASSERT_TRUE(lock.Lock());
        ASSERT_EQ(lock.CountLocks(), 1);
        lock.Unlock();
        ASSERT_EQ(lock.CountWaiters(), 0);
    }
}

TEST_F(WindowLock, CloseFailsWaitersAndLaterLocks)
{
    ASSERT_TRUE(lock.Lock());
    std::atomic<int> failed = 0;
    thread_id waiters[2];
    for (int i = 0; i < 2; i++) {
        waiters[i] = spawn_test_thread("waiter", [&] {
            if (!lock.Lock())
                failed++;
            else
                lock.Unlock();
            return int32(0);
        });
        ASSERT_TRUE(eventually([&] { return lock.CountWaiters() == i + 1; }));
    }
    lock.Close();
    for (thread_id waiter : waiters)
        wait_for_thread(waiter, nullptr);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(lock.CountWaiters(), 0);

    // The holder keeps what it has and can let go of it, but takes no more.
    EXPECT_EQ(lock.CountLocks(), 1);
    EXPECT_FALSE(lock.Lock());
    EXPECT_EQ(lock.CountLocks(), 1);
    lock.Unlock();
    EXPECT_EQ(lock.CountLocks(), 0);
    EXPECT_FALSE(lock.Lock());
    thread_id later = spawn_test_thread(
        "later", [&] { return int32(lock.Lock()); }, B_NORMAL_PRIORITY, false);
    status_t result = -1;
    wait_for_thread(later, &result);
    EXPECT_EQ(result, 0);
    AutoLocker<RecursiveLock> locker(lock);
    EXPECT_FALSE(locker.IsLocked());
}

TEST_F(WindowLock, OwnershipWorksForThreadsThePlatformDidNotStart)
{
    std::atomic<int> stage = 0;
    std::thread foreign([&] {
        lock.Lock();
        lock.Lock();
        stage = 1;
        while (stage != 2)
            std::this_thread::yield();
        EXPECT_EQ(lock.CountLocks(), 2);
        lock.Unlock();
        lock.Unlock();
    });
    ASSERT_TRUE(eventually([&] { return stage == 1; }));
    EXPECT_FALSE(lock.IsLockedByCurrentThread());
    unlock_not_held(lock);
    stage = 2;
    ASSERT_TRUE(lock.Lock());
    EXPECT_EQ(lock.CountLocks(), 1);
    lock.Unlock();
    foreign.join();
}

} // namespace

// The renderer's Unlock is a plain store and a plain load; a thread that queues fences for both
// sides (or, with symmetric fences, the releaser does). Between bursts of the owner's relocking
// (of two) the owner stops and waits for the taker to get in: a lost hand-over (the owner missing
// the queued flag while the taker misses the free lock) leaves the taker asleep and shows as a
// hang.
class FastOwnerSlowTaker : public KernelTest,
                           public testing::WithParamInterface<RecursiveLock::Fences> { };

TEST_P(FastOwnerSlowTaker, ExcludeEachOtherAndNoHandOverIsLost)
{
    constexpr int kBursts = 5000, kBurst = 2;
    RecursiveLock lock(GetParam());
    std::atomic<bool> inside = false, stop = false, overlapped = false;
    long counter = 0; // plain on purpose: the lock alone protects it
    std::atomic<long> taken = 0;
    auto enter = [&] {
        if (inside.exchange(true, std::memory_order_relaxed))
            overlapped = true;
        counter++;
        inside.store(false, std::memory_order_relaxed);
    };
    auto take = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            if (!lock.Lock())
                return;
            enter();
            lock.Unlock();
            taken.fetch_add(1, std::memory_order_relaxed);
        }
    };
    thread_id taker = spawn_test_thread("taker", [&] {
        take();
        return int32(0);
    });
    std::thread foreignTaker(take);

    long owned = 0;
    bool handedOver = true;
    thread_id owner = spawn_test_thread("owner", [&] {
        for (int burst = 0; burst < kBursts && handedOver; burst++) {
            const long before = taken.load();
            for (int i = 0; i < kBurst; i++) {
                lock.Lock();
                enter();
                lock.Unlock();
                owned++;
            }
            handedOver = eventually([&] { return taken.load() > before; });
        }
        return int32(0);
    });
    wait_for_thread(owner, nullptr);
    stop = true;
    foreignTaker.join();
    wait_for_thread(taker, nullptr);

    EXPECT_TRUE(handedOver);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, owned + taken.load());
    EXPECT_EQ(lock.CountWaiters(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fences, FastOwnerSlowTaker,
    testing::Values(RecursiveLock::Fences::kAsymmetric, RecursiveLock::Fences::kSymmetric),
    [](const testing::TestParamInfo<RecursiveLock::Fences>& param) {
        return param.param == RecursiveLock::Fences::kAsymmetric ? std::string("Asymmetric")
                                                                 : std::string("Symmetric");
    });

// One thread relocks in a tight loop (with a nested level now and then) while 1 to 3 others take
// the lock now and then; halfway, the loop moves to one of the others and the first joins those
// who take it now and then. Each entry checks that no one else is inside, and a plain counter
// must come out exact. With close, the lock closes under them: every Lock then fails and no one
// hangs.
struct RelockerAndTakers {
    int takers;
    bool close;
};

class RelockerAndOccasionalTakers : public KernelTest,
                                    public testing::WithParamInterface<RelockerAndTakers> { };

TEST_P(RelockerAndOccasionalTakers, ExcludeEachOther)
{
    constexpr long kRelocks = 100000, kTakings = 200;
    const RelockerAndTakers param = GetParam();
    RecursiveLock lock;
    std::atomic<bool> inside = false, overlapped = false, closed = false;
    long counter = 0; // plain on purpose: the lock alone protects it
    std::atomic<long> entries = 0;
    std::atomic<int> relockers = 0;
    auto enter = [&](int levels) {
        if (inside.exchange(true, std::memory_order_relaxed))
            overlapped = true;
        if (levels > 1) {
            // A nested level fails too once the lock is closed.
            if (lock.Lock()) {
                EXPECT_EQ(lock.CountLocks(), 2);
                lock.Unlock();
            } else {
                EXPECT_TRUE(closed.load());
            }
        }
        counter++;
        inside.store(false, std::memory_order_relaxed);
        entries.fetch_add(1, std::memory_order_relaxed);
    };
    // Relocks `count` times, or takes the lock `count` times letting the relocker in between.
    auto run = [&](bool relocking, long count) {
        if (relocking)
            relockers++;
        for (long i = 0; i < count; i++) {
            const long before = entries.load(std::memory_order_relaxed);
            if (!lock.Lock()) {
                EXPECT_TRUE(closed.load());
                break;
            }
            EXPECT_TRUE(lock.IsLockedByCurrentThread());
            enter(relocking && i % 64 == 0 ? 2 : 1);
            lock.Unlock();
            if (!relocking) {
                // Now and then: until the relocker (if one still runs) has been in.
                while (entries.load(std::memory_order_relaxed) <= before + 1 && relockers > 0)
                    std::this_thread::yield();
            }
        }
        if (relocking)
            relockers--;
    };
    std::vector<thread_id> threads;
    for (int t = 0; t <= param.takers; t++) {
        threads.push_back(spawn_test_thread("locker", [&, t] {
            // Thread 0 relocks first, thread 1 second; each takes now and then otherwise.
            run(t == 0, t == 0 ? kRelocks : kTakings);
            run(t == 1, t == 1 ? kRelocks : kTakings);
            return int32(0);
        }));
    }
    if (param.close) {
        ASSERT_TRUE(eventually([&] { return entries.load() > kRelocks / 2; }));
        closed = true;
        lock.Close();
        EXPECT_FALSE(lock.Lock());
    }
    for (thread_id thread : threads)
        wait_for_thread(thread, nullptr);

    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, entries.load());
    if (!param.close) {
        EXPECT_EQ(counter, 2 * kRelocks + 2 * param.takers * kTakings);
    }
    EXPECT_EQ(lock.CountWaiters(), 0);
    EXPECT_FALSE(lock.IsLockedByCurrentThread());
}

INSTANTIATE_TEST_SUITE_P(Threads, RelockerAndOccasionalTakers,
    testing::Values(RelockerAndTakers { 1, false }, RelockerAndTakers { 3, false },
        RelockerAndTakers { 2, true }),
    [](const testing::TestParamInfo<RelockerAndTakers>& param) {
        return std::to_string(param.param.takers) + "Takers"
            + (param.param.close ? std::string("Closing") : std::string());
    });

// Counting semaphores: units, timeouts, deletion under waiters, unknown ids, the listing.
#include "KernelTestSupport.h"

#include <atomic>
#include <climits>
#include <vector>

namespace {

// Exercises counting semaphores through the kernel calls: taking and returning units, timing out,
// and deleting or killing while threads wait. count_of reads a semaphore's count from list_sems,
// where a count of -n stands for n blocked threads. Tests with waiters poll that count until it
// reaches the expected negative value, so the next step runs only once the threads are really
// queued. What a waiter got is then read from an atomic it filled or from its end result.
class Semaphores : public KernelTest { };

// An id that is not listed gives INT32_MIN, far below any count these waiters could cause, so a
// missing semaphore is not mistaken for a crowded one.
int32 count_of(sem_id sem)
{
    for (const sem_info& info : list_sems()) {
        if (info.sem == sem)
            return info.count;
    }
    return INT32_MIN;
}

TEST_F(Semaphores, CountUnits)
{
    sem_id sem = create_sem(2, "units");
    ASSERT_GT(sem, 0);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem_timeout(sem, 0), B_OK);
    // Two units are gone by now, so the third attempt fails. Had it left a trace in the count, the
    // three releases below would not end at exactly 3, which is also one more than the semaphore
    // was created with.
    EXPECT_EQ(acquire_sem_timeout(sem, 0), B_TIMED_OUT);
    EXPECT_EQ(release_sem(sem), B_OK);
    EXPECT_EQ(release_sem(sem), B_OK);
    EXPECT_EQ(release_sem(sem), B_OK);
    EXPECT_EQ(count_of(sem), 3);
    EXPECT_EQ(delete_sem(sem), B_OK);
}

TEST_F(Semaphores, TimeoutGivesUpAfterItsTime)
{
    sem_id sem = create_sem(0, "empty");
    bigtime_t start = system_time();
    EXPECT_EQ(acquire_sem_timeout(sem, 20000), B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 20000);
    EXPECT_EQ(count_of(sem), 0); // the timed-out waiter left the queue
    delete_sem(sem);
}

TEST_F(Semaphores, ReleaseWakesTheOldestWaiter)
{
    sem_id sem = create_sem(0, "fifo");
    std::vector<int> order;
    sem_id orderLock = create_sem(1, "order");
    thread_id waiters[3];
    // Starts at a value other than B_OK, so a waiter that never stored its status fails the check
    // below.
    std::atomic<status_t> statuses[3] = { -1, -1, -1 };
    for (int i = 0; i < 3; i++) {
        waiters[i] = spawn_test_thread("waiter", [&, i] {
            status_t status = acquire_sem(sem);
            statuses[i] = status;
            acquire_sem(orderLock);
            order.push_back(i);
            release_sem(orderLock);
            // Pass the baton only once recorded, so the order is the semaphore's.
            release_sem(sem);
            return status;
        });
        // Holds back the next spawn until this waiter is queued: the count goes to -1, -2, then
        // -3. Without this the threads could queue in any order and the expected 0, 1, 2 would
        // mean nothing.
        ASSERT_TRUE(eventually([&] { return count_of(sem) == -(i + 1); }));
    }
    // One release sets off the chain: waiter 0 records itself and releases for waiter 1, which
    // does the same for waiter 2.
    release_sem(sem);
    for (int i = 0; i < 3; i++) {
        wait_for_thread(waiters[i], nullptr);
        EXPECT_EQ(statuses[i], B_OK);
    }
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    delete_sem(sem);
    delete_sem(orderLock);
}

TEST_F(Semaphores, DeleteFailsEveryWaiterAndEveryLaterCall)
{
    sem_id sem = create_sem(0, "doomed");
    std::vector<thread_id> waiters;
    std::atomic<status_t> statuses[4] = { 0, 0, 0, 0 };
    for (int i = 0; i < 4; i++) {
        // Waiters 1 and 3 use the timed call. Their timeout is far longer than the test should
        // take, so they must be woken by the deletion and not by the clock.
        bool timed = i % 2 == 1;
        waiters.push_back(spawn_test_thread("waiter", [&statuses, sem, timed, i] {
            statuses[i] = timed ? acquire_sem_timeout(sem, 60000000) : acquire_sem(sem);
            return int32(0);
        }));
    }
    // A waiter arriving after the deletion would also get B_BAD_SEM_ID, so the four must be
    // blocked first for the test to cover waking them.
    ASSERT_TRUE(eventually([&] { return count_of(sem) == -4; }));
    EXPECT_EQ(delete_sem(sem), B_OK);
    for (int i = 0; i < 4; i++) {
        wait_for_thread(waiters[i], nullptr);
        EXPECT_EQ(statuses[i], B_BAD_SEM_ID);
    }
    EXPECT_EQ(count_of(sem), INT32_MIN);
}

TEST_F(Semaphores, UnknownIdsFailAtOnce)
{
    sem_id deleted = create_sem(1, "deleted");
    delete_sem(deleted);
    sem_id live = create_sem(1, "live");
    // Ids count up, so live + 100 is one not handed out yet, while deleted is one that used to be
    // valid.
    for (sem_id sem : { sem_id(-1), sem_id(0), deleted, live + 100, INT32_MAX }) {
        SCOPED_TRACE(sem);
        EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
        EXPECT_EQ(acquire_sem_timeout(sem, 60000000), B_BAD_SEM_ID);
        EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
        EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
    }
    // The unit is still there, so none of the calls above landed on the live semaphore.
    EXPECT_EQ(count_of(live), 1);
    delete_sem(live);
}

TEST_F(Semaphores, IdsCountUpAndCountsMustBeSound)
{
    sem_id first = create_sem(0, "a");
    delete_sem(first);
    sem_id second = create_sem(0, "b");
    EXPECT_GT(second, first);
    EXPECT_EQ(create_sem(-1, "negative"), B_BAD_VALUE);
    delete_sem(second);
}

TEST_F(Semaphores, ListingShowsLiveSemaphoresByName)
{
    sem_id a = create_sem(3, "SaverSem");
    sem_id b = create_sem(0, nullptr);
    std::vector<sem_info> sems = list_sems();
    ASSERT_EQ(sems.size(), 2u);
    EXPECT_EQ(sems[0].sem, a);
    EXPECT_EQ(sems[0].name, "SaverSem");
    EXPECT_EQ(sems[0].count, 3);
    EXPECT_EQ(sems[1].sem, b);
    EXPECT_EQ(sems[1].name, "");
    delete_sem(a);
    ASSERT_EQ(list_sems().size(), 1u);
    EXPECT_EQ(list_sems()[0].sem, b);
    delete_sem(b);
}

// A killed waiter must not take a unit with it: the next waiter gets the release.
TEST_F(Semaphores, AKilledWaiterTakesNoUnit)
{
    sem_id sem = create_sem(0, "handed");
    thread_id first = spawn_test_thread("first", [sem] { return acquire_sem(sem); });
    ASSERT_TRUE(eventually([&] { return count_of(sem) == -1; }));
    thread_id second = spawn_test_thread("second", [sem] { return acquire_sem(sem); });
    ASSERT_TRUE(eventually([&] { return count_of(sem) == -2; }));
    // The first thread is at the head of the queue, where a leftover entry would swallow the
    // release below.
    kill_thread(first);
    wait_for_thread(first, nullptr);
    EXPECT_EQ(count_of(sem), -1);
    auto end = watch_thread(second);
    release_sem(sem);
    ASSERT_TRUE(await_end(end));
    EXPECT_EQ(end->result, B_OK);
    EXPECT_EQ(count_of(sem), 0);
    delete_sem(sem);
}

// Kill and release racing for the same waiter: the unit is never lost.
TEST_F(Semaphores, KillRacingReleaseLosesNoUnit)
{
    sem_id sem = create_sem(0, "raced");
    for (int i = 0; i < 100; i++) {
        thread_id waiter = spawn_test_thread("waiter", [sem] { return acquire_sem(sem); });
        ASSERT_TRUE(eventually([&] { return count_of(sem) == -1; }));
        auto end = watch_thread(waiter);
        if (i % 2 == 0) {
            release_sem(sem);
            kill_thread(waiter);
        } else {
            kill_thread(waiter);
            release_sem(sem);
        }
        ASSERT_TRUE(await_end(end));
        status_t result = end->result;
        // Either it got the unit before it died, or the unit is still there.
        int32 count = count_of(sem);
        ASSERT_TRUE((result == B_OK && count == 0) || (result == B_INTERRUPTED && count == 1))
            << "result " << result << " count " << count;
        // Takes the leftover unit back so that the next round starts at 0 and its waiter blocks,
        // as the wait for -1 needs.
        if (count == 1)
            acquire_sem(sem);
    }
    delete_sem(sem);
}

} // namespace

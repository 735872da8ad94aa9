// The tick thread of BlanketModule::Saver, driven through the probe add-on's entry points:
// when it ticks, what it holds while it does, and how Stop ends it.
#include "AddonFixture.h"
#include "ResumeInterposer.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A short interval keeps these tests quick; the figure of the real 20000 is in bench_saver_tick.
constexpr bigtime_t kInterval = 2000;

// Whether some thread can take the window's lock within a generous time: a lock left held by a
// thread would hang the test instead.
bool lockable(BWindow* window)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([window, done] {
        if (window->Lock()) {
            window->Unlock();
            *done = true;
        }
    }).detach();
    return wait_until([&] { return done->load(); });
}

class SaverTest : public ProbeTest {
protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        if (HasFatalFailure())
            return;
        state->tickInterval = kInterval;
        lib->module_initialize(nullptr);
    }

    // Lets `cycles` tick intervals pass: for checking that something does not happen.
    static void LetCyclesPass(int cycles) { snooze(cycles * kInterval); }

    // Lets the thread poll a window `cycles` times: each poll takes the window's lock once.
    static bool LetPollsPass(BWindow* window, uint64 polls)
    {
        uint64 start = window->LockAcquisitions();
        return wait_until([&] { return window->LockAcquisitions() >= start + polls; });
    }
};

TEST_F(SaverTest, TicksOnItsOwnThreadHoldingTheSemaphoreAndTheWindowLock)
{
    HeadlessWindow& window = Window(64, 48);
    lib->module_start_saving(window.HostView());
    ASSERT_TRUE(wait_until([&] { return state->ticks >= 5; }));

    thread_id saverThread = -1;
    for (const thread_info& info : list_threads()) {
        if (info.name == "SaverTick") {
            saverThread = info.thread;
            EXPECT_EQ(info.priority, 5);
        }
    }
    ASSERT_GE(saverThread, 0);
    EXPECT_EQ(count_named(live_sem_names(), "SaverSem"), 1);

    EXPECT_EQ(state->begins, 1);
    EXPECT_EQ(state->beginThread, saverThread);
    EXPECT_EQ(state->tickThread, saverThread);
    EXPECT_EQ(state->hooksWithoutSemaphore, 0);
    EXPECT_EQ(state->beginsHoldingLock, 0);
    EXPECT_EQ(state->ticksOutsideLock, 0);
    EXPECT_FALSE(state->lastPreviewFlag);

    lib->module_stop_saving();
    expect_no_saver_objects();
    EXPECT_EQ(state->saversDeleted, 1);
}

// The pause after every cycle, and the one pause between the cycle that first sees the window
// showing and the first Tick, at the interval every saver of this program uses. Ticks are never
// closer than the interval (a pause never ends early), and the closest two are within 15% of it:
// noise only lengthens a gap, so the closest of many is the pause itself, and a pause a quarter
// longer makes every gap longer than the bound.
TEST_F(SaverTest, TicksComeOneIntervalApartAfterOnePauseOnceTheWindowShows)
{
    constexpr bigtime_t kRealInterval = 20000;
    constexpr int32 kGaps = 40;
    state->tickInterval = kRealInterval;
    HeadlessWindow& window = Window(64, 48, false);
    lib->module_start_saving(window.HostView());
    ASSERT_TRUE(LetPollsPass(window.Window(), 2));
    bigtime_t shown;
    {
        // The thread's next look at the window comes after this, so it sees it showing then;
        // held for a few intervals, so that by then the thread waits for the lock, and a first
        // Tick without the pause would follow at once.
        AutoLocker<BWindow> lock(window.Window());
        window.Window()->Show();
        snooze(3 * kRealInterval);
        shown = system_time();
    }
    ASSERT_TRUE(wait_until([&] { return state->ticks > kGaps; }));
    lib->module_stop_saving();

    EXPECT_GE(state->tickTimes[0] - shown, kRealInterval) << "no pause before the first Tick";
    bigtime_t closest = INT64_MAX;
    for (int32 i = 1; i <= kGaps; i++) {
        const bigtime_t gap = state->tickTimes[i] - state->tickTimes[i - 1];
        EXPECT_GE(gap, kRealInterval) << "tick " << i;
        closest = std::min(closest, gap);
    }
    EXPECT_LT(closest, kRealInterval * 115 / 100);
}

TEST_F(SaverTest, AViewInNoWindowIsPolledUntilItJoinsOne)
{
    BView* view = View();
    lib->module_start_saving(view);
    ASSERT_TRUE(wait_until([&] { return state->begins == 1; }));
    LetCyclesPass(20);
    EXPECT_EQ(state->ticks, 0);

    // Still polling: once in a window that shows, it ticks.
    HeadlessWindow& window = Window(64, 48);
    window.HostView()->AddChild(view);
    EXPECT_TRUE(wait_until([&] { return state->ticks >= 2; }));
    lib->module_stop_saving();
    expect_no_saver_objects();
}

TEST_F(SaverTest, StopEndsASaverThatNeverFoundAWindow)
{
    lib->module_start_saving(View());
    ASSERT_TRUE(wait_until([&] { return state->begins == 1; }));
    lib->module_stop_saving();
    expect_no_saver_objects();
    EXPECT_EQ(state->ticks, 0);
}

TEST_F(SaverTest, TicksStartWhenTheWindowShowsAndGoOnWhenItHidesAgain)
{
    HeadlessWindow& window = Window(64, 48, false);
    lib->module_start_saving(window.HostView());
    ASSERT_TRUE(LetPollsPass(window.Window(), 20));
    EXPECT_EQ(state->ticks, 0);

    window.Window()->Show();
    ASSERT_TRUE(wait_until([&] { return state->ticks >= 2; }));
    EXPECT_EQ(state->ticksWhileHidden, 0);

    window.Window()->Hide();
    EXPECT_TRUE(wait_until([&] { return state->ticksWhileHidden >= 3; }));
    EXPECT_EQ(state->ticksOutsideLock, 0);
}

TEST_F(SaverTest, AViewTakenOutOfItsWindowGetsNoTickUntilItIsBack)
{
    HeadlessWindow& window = Window(64, 48);
    BView* view = View();
    window.HostView()->AddChild(view);
    lib->module_start_saving(view);
    ASSERT_TRUE(wait_until([&] { return state->ticks >= 2; }));

    ASSERT_TRUE(window.HostView()->RemoveChild(view));
    int32 ticks = state->ticks;
    LetCyclesPass(20);
    EXPECT_EQ(state->ticks, ticks);

    window.HostView()->AddChild(view);
    EXPECT_TRUE(wait_until([&] { return state->ticks >= ticks + 2; }));
    EXPECT_EQ(state->ticksOutsideLock, 0);
}

TEST_F(SaverTest, AViewTakenOutWhileTheThreadWaitsForTheLockGetsNoTick)
{
    HeadlessWindow& window = Window(64, 48);
    BWindow* w = window.Window();
    BView* view = View();
    window.HostView()->AddChild(view);
    lib->module_start_saving(view);
    ASSERT_TRUE(wait_until([&] { return state->ticks >= 1; }));

    // Most runs catch the thread waiting for the lock that we hold while the view leaves.
    ASSERT_TRUE(w->Lock());
    LetCyclesPass(5);
    window.HostView()->RemoveChild(view);
    int32 ticks = state->ticks;
    w->Unlock();

    LetCyclesPass(10);
    EXPECT_EQ(state->ticks, ticks);
    EXPECT_EQ(state->ticksOutsideLock, 0);
    EXPECT_TRUE(lockable(w));

    lib->module_stop_saving();
}

TEST_F(SaverTest, AStopThatTakesTheSemaphoreFirstMeansNoBegin)
{
    HeadlessWindow& window = Window(64, 48);
    hold_next_saver_thread();
    lib->module_start_saving(window.HostView());
    ASSERT_GE(held_thread(), 0) << "the add-on's resume_thread was not held back";

    std::atomic<bool> stopped { false };
    std::thread stopper([&] {
        lib->module_stop_saving();
        stopped = true;
    });
    // Stop has taken the semaphore and deleted it. Its wait_for_thread resumes a suspended
    // thread (as on the original platform), and so may already have started it by now.
    ASSERT_TRUE(wait_until([] { return count_named(live_sem_names(), "SaverSem") == 0; }));
    release_held_thread();
    stopper.join();
    EXPECT_TRUE(stopped);

    EXPECT_EQ(state->begins, 0);
    EXPECT_EQ(state->ticks, 0);
    expect_no_saver_objects();
}

TEST_F(SaverTest, StopDuringTickReturnsAfterTheTick)
{
    HeadlessWindow& window = Window(64, 48);
    sem_id gate = create_sem(0, "probe gate");
    state->tickGate = gate;
    lib->module_start_saving(window.HostView());
    ASSERT_TRUE(wait_until([&] { return state->inTick.load(); }));

    std::atomic<uint64> stoppedAt { 0 };
    std::thread stopper([&] {
        lib->module_stop_saving();
        stoppedAt = ++state->clock;
    });
    LetCyclesPass(10);
    EXPECT_EQ(stoppedAt, 0u) << "Stop returned while Tick ran";

    state->tickGate = -1;
    release_sem(gate);
    stopper.join();
    EXPECT_GT(stoppedAt, state->lastTickReturned);
    EXPECT_EQ(state->ticks, 1);
    EXPECT_TRUE(lockable(window.Window()));
    expect_no_saver_objects();
    delete_sem(gate);
}

// Stopping a saver while holding its window's lock would wait for a cycle that waits for that
// lock; debug builds stop at once instead (release builds check nothing, and would hang here).
TEST_F(SaverTest, StopWhileHoldingTheWindowLockStopsDebugBuilds)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the lock rules are checked in debug builds only";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HeadlessWindow& window = Window(64, 48);
    lib->module_start_saving(window.HostView());
    ASSERT_TRUE(wait_until([&] { return state->ticks >= 1; }));
    EXPECT_DEATH(
        {
            window.Window()->Lock();
            lib->module_stop_saving();
        },
        "while holding its window's lock");
}

// Only the saver's own window takes part in its cycle: holding another window's lock, a thread
// stops the saver as it would without, in every build.
TEST_F(SaverTest, StopWhileHoldingAnotherWindowsLockStops)
{
    HeadlessWindow& window = Window(64, 48);
    HeadlessWindow& other = Window(32, 24);
    lib->module_start_saving(window.HostView());
    ASSERT_TRUE(wait_until([&] { return state->ticks >= 1; }));
    {
        AutoLocker<BWindow> lock(other.Window());
        lib->module_stop_saving();
    }
    expect_no_saver_objects();
    EXPECT_TRUE(lockable(window.Window()));
}

// The default saver of a module that overrides nothing.
TEST_F(TestModuleTest, DefaultBeginActivatesTheWindow)
{
    lib->module_initialize(nullptr);
    HeadlessWindow& window = Window(64, 48);
    EXPECT_FALSE(window.Window()->IsActive());
    lib->module_start_saving(window.HostView());
    EXPECT_TRUE(wait_until([&] { return window.Window()->IsActive(); }));
    lib->module_stop_saving();
}

} // namespace

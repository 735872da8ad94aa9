// The drawing pace: a paced drawer waits holding no lock and ends at once when killed while it
// waits; a sweep of any view takes the pace; a stall is not made up; the window's own thread never
// waits.
#include "InterfaceTestSupport.h"
#include "KernelTestSupport.h"
#include "interface/DrawingPace.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class Pace : public KernelTest { };

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// As the renderer paints: per pixel one lock, one colour, one single-pixel StrokeLine, column by
// column; `pixels` of them, or for ever when negative.
int32 paint_pixels(BView* view, int64 pixels, std::atomic<int64>* drawn)
{
    BWindow* window = view->Window();
    const int32 width = int32(view->Bounds().Width()) + 1;
    const int32 height = int32(view->Bounds().Height()) + 1;
    for (int64 n = 0; pixels < 0 || n < pixels; n++) {
        if (!window->Lock())
            return 1;
        view->SetHighColor(kRed);
        BPoint p(float(n / height % width), float(n % height));
        view->StrokeLine(p, p);
        window->Unlock();
        drawn->fetch_add(1, std::memory_order_relaxed);
    }
    return 0;
}

// A window with one view of the given frame, paced at `sweep` microseconds.
BView* add_paced_view(TestWindow& window, BRect frame, bigtime_t sweep)
{
    BView* view = new BView(frame, "paced", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    window->AddChild(view);
    window->SetDrawingPace(sweep);
    return view;
}

TEST_F(Pace, ADrawerWaitsHoldingNoLock)
{
    TestWindow window(40, 40);
    // 100 pixels a second: every call owes 10 ms, so the drawer waits after every pixel.
    BView* view = add_paced_view(window, BRect(0, 0, 9, 9), 1000000);
    std::atomic<int64> drawn = 0;
    thread_id drawer = spawn_test_thread("drawer", [&] { return paint_pixels(view, -1, &drawn); });

    // Caught in its wait, the drawer lets the window be locked and goes on waiting meanwhile
    // (were it holding the lock, Lock() would return only once it had stopped waiting).
    // Scheduling may wake it in between now and then, so a few tries.
    int lockedWhileItWaited = 0;
    for (int attempt = 0; attempt < 20 && lockedWhileItWaited < 3; attempt++) {
        ASSERT_TRUE(wait_state_is(drawer, kernel::kWaitPace));
        Clock::time_point asked = Clock::now();
        ASSERT_TRUE(window->Lock());
        EXPECT_LT(seconds_since(asked), 1.0) << "the lock was held through the wait";
        lockedWhileItWaited += get_thread_wait_state(drawer) == kernel::kWaitPace;
        window->Unlock();
    }
    EXPECT_GT(lockedWhileItWaited, 0);

    kill_thread(drawer);
    wait_for_thread(drawer, nullptr);
}

TEST_F(Pace, AThreadKilledWhileItWaitsEndsAtOnce)
{
    TestWindow window(40, 40);
    BView* view = add_paced_view(window, BRect(0, 0, 9, 9), 1000000);
    std::atomic<int64> drawn = 0;
    thread_id drawer = spawn_test_thread("drawer", [&] { return paint_pixels(view, -1, &drawn); });
    ASSERT_TRUE(wait_state_is(drawer, kernel::kWaitPace));

    auto end = watch_thread(drawer);
    const int64 before = drawn.load();
    EXPECT_EQ(kill_thread(drawer), B_OK);
    ASSERT_TRUE(await_end(end));
    EXPECT_EQ(end->result, B_INTERRUPTED);
    EXPECT_FALSE(is_listed(drawer));
    // It drew nothing more and left the lock free.
    EXPECT_EQ(drawn.load(), before);
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->CountLocks(), 1);
    window->Unlock();
}

struct Sweep {
    const char* name;
    int32 windowSide;
    BRect viewFrame;
};

void PrintTo(const Sweep& sweep, std::ostream* out)
{
    *out << sweep.name;
}

class PacedSweep : public Pace, public testing::WithParamInterface<Sweep> { };

// A sweep of the view (a call a pixel) takes the pace whatever the view's size: the budget is the
// view's area, not the window's.
TEST_P(PacedSweep, TakesThePaceWhateverTheViewsSize)
{
    const Sweep& sweep = GetParam();
    TestWindow window(sweep.windowSide, sweep.windowSide);
    constexpr bigtime_t kSweep = 400000;
    BView* view = add_paced_view(window, sweep.viewFrame, kSweep);
    const int64 pixels = int64(sweep.viewFrame.Width() + 1) * int64(sweep.viewFrame.Height() + 1);
    std::atomic<int64> drawn = 0;
    Clock::time_point started = Clock::now();
    thread_id drawer
        = spawn_test_thread("drawer", [&] { return paint_pixels(view, pixels, &drawn); });
    wait_for_thread(drawer, nullptr);
    const double seconds = seconds_since(started);
    EXPECT_EQ(drawn.load(), pixels);
    // Never faster than the pace (less what the first slice draws at once); slower only on a busy
    // machine.
    EXPECT_GT(seconds, 0.9 * kSweep / 1e6);
    EXPECT_LT(seconds, 10 * kSweep / 1e6);

    // Unpaced, the same sweep is far quicker.
    window->SetDrawingPace(BWindow::kUnpaced);
    started = Clock::now();
    drawer = spawn_test_thread("drawer", [&] { return paint_pixels(view, pixels, &drawn); });
    wait_for_thread(drawer, nullptr);
    EXPECT_LT(seconds_since(started), 0.5 * kSweep / 1e6);
}

INSTANTIATE_TEST_SUITE_P(Interface, PacedSweep,
    testing::Values(Sweep { "WholeWindow", 120, BRect(0, 0, 119, 119) },
        Sweep { "SmallView", 240, BRect(10, 10, 69, 69) },
        Sweep { "ViewPastTheWindowsEdge", 60, BRect(20, 20, 99, 99) }),
    [](const testing::TestParamInfo<Sweep>& param) { return std::string(param.param.name); });

// The times the calling thread gave up the CPU of its own accord so far (its sleeps and waits),
// from /proc; -1 without it.
long voluntary_switches()
{
    std::ifstream status("/proc/thread-self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// Settling's rule on a clock of the test's own, in nanoseconds, with the contract's figures written
// out: a slice of a thirtieth of a second (33.333 ms), a wait only half a slice ahead of the clock
// (16.667 ms), waits on a steady beat a slice apart, at most 45 ms in one wait, and no more than
// 20 ms of catching up.
TEST(PaceRule, WaitsComeInSlicesOnASteadyBeatAndNoneIsLongerThan45Milliseconds)
{
    constexpr int64 kMs = 1000000;
    constexpr uint64 kPsPerMs = 1000000000;
    const int64 start = 1000 * kMs;
    DrawingPace::ThreadState state {};
    auto settle = [&](uint64 owedMs, int64 now) {
        state.owed += owedMs * kPsPerMs;
        return DrawingPace::SettleAt(&state, now);
    };

    // Half a slice ahead: 16 ms is not yet, 17 ms is.
    EXPECT_EQ(settle(16, start), 0);
    EXPECT_EQ(state.due, start + 16 * kMs);
    const int64 beat = start + 17 * kMs;
    EXPECT_EQ(settle(1, start), beat);

    // Woken at its due time: the next wait comes a slice after that beat, 33 ms ahead is too
    // soon, 34 ms is not.
    EXPECT_EQ(settle(33, beat), 0);
    EXPECT_EQ(settle(1, beat), beat + 34 * kMs);
    EXPECT_EQ(state.lastBeat, beat + 33333000);

    // The beat goes on from where it was, not from where the last wait ended: 33 ms more, 67 ms
    // after the first beat, is past the next beat (66.667 ms) and waits.
    EXPECT_EQ(settle(33, beat + 34 * kMs), beat + 67 * kMs);
    EXPECT_EQ(state.lastBeat, beat + 66666000);

    // Stalled for a second: 20 ms of it is made up, no more, and 1 ms behind the clock that
    // leaves is no wait.
    const int64 stalled = beat + 1067 * kMs;
    EXPECT_EQ(settle(1, stalled), 0);
    EXPECT_EQ(state.due, stalled - 19 * kMs);

    // A second owed at once: one wait of 45 ms, and the rest forgiven.
    DrawingPace::ThreadState fresh {};
    fresh.owed = 1000 * kPsPerMs;
    EXPECT_EQ(DrawingPace::SettleAt(&fresh, start), start + 45 * kMs);
    EXPECT_EQ(fresh.due, start + 45 * kMs);
    EXPECT_EQ(fresh.owed, 0u);

    // What is less than a nanosecond stays owed.
    fresh.owed = 1500;
    EXPECT_EQ(DrawingPace::SettleAt(&fresh, start + 45 * kMs), 0);
    EXPECT_EQ(fresh.due, start + 45 * kMs + 1);
    EXPECT_EQ(fresh.owed, 500u);
}

// A sweep waits in slices: about once a slice of the sweep time, not once a call (thousands) nor
// once a short slice.
TEST_F(Pace, ASweepWaitsOnceASlice)
{
    TestWindow window(100, 100);
    constexpr bigtime_t kSweep = 500000;
    BView* view = add_paced_view(window, BRect(0, 0, 99, 99), kSweep);
    std::atomic<int64> drawn = 0;
    long waits = -1;
    thread_id drawer = spawn_test_thread("drawer", [&] {
        const long before = voluntary_switches();
        const int32 result = paint_pixels(view, 100 * 100, &drawn);
        if (before >= 0)
            waits = voluntary_switches() - before;
        return result;
    });
    wait_for_thread(drawer, nullptr);
    if (waits < 0)
        GTEST_SKIP() << "no /proc/thread-self/status";
    EXPECT_EQ(drawn.load(), 100 * 100);
    const double slices = double(kSweep) / double(DrawingPace::kSlice);
    EXPECT_GE(waits, 0.5 * slices);
    EXPECT_LE(waits, 1.5 * slices + 5);
}

TEST_F(Pace, AStallIsNotMadeUpByABurst)
{
    TestWindow window(100, 100);
    // 20000 pixels a second.
    constexpr double kRate = 20000;
    BView* view = add_paced_view(window, BRect(0, 0, 99, 99), bigtime_t(10000 / kRate * 1e6));
    std::atomic<int64> drawn = 0;
    thread_id drawer = spawn_test_thread("drawer", [&] { return paint_pixels(view, -1, &drawn); });
    ASSERT_TRUE(eventually([&] { return drawn.load() > 1000; }));

    // Holding the lock stalls the drawer for 300 ms.
    ASSERT_TRUE(window->Lock());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64 atRelease = drawn.load();
    Clock::time_point released = Clock::now();
    window->Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64 after = drawn.load() - atRelease;
    const double seconds = seconds_since(released);

    // What the time since allows, plus 100 ms of leeway (slack and a slice); making up the stall
    // would add 300 ms' worth.
    EXPECT_LT(double(after), kRate * (seconds + 0.1));
    EXPECT_GT(after, 0);
    kill_thread(drawer);
    wait_for_thread(drawer, nullptr);
}

// Draws many calls in a tiny view at every update: a thread held to the pace would wait the
// longest wait (45 ms) after each.
class HeavyView : public BView {
public:
    HeavyView()
        : BView(BRect(0, 0, 4, 4), "heavy", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
    { }
    void Draw(BRect) override
    {
        for (int i = 0; i < 1000; i++)
            StrokeLine(BPoint(1, 1), BPoint(1, 1));
        draws.fetch_add(1);
    }
    std::atomic<int> draws = 0;
};

TEST_F(Pace, TheWindowsOwnThreadNeverWaits)
{
    TestWindow window(40, 40);
    HeavyView* view = new HeavyView;
    window->AddChild(view);
    window->SetDrawingPace(10000000);
    const int before = view->draws.load();
    Clock::time_point started = Clock::now();
    for (int i = 0; i < 100; i++)
        view->Invalidate();
    ASSERT_TRUE(eventually([&] { return view->draws.load() >= before + 100; }));
    // Waiting, it would take 4.5 s.
    EXPECT_LT(seconds_since(started), 1.0);
}

} // namespace

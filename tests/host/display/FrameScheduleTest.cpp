// FrameSchedule: when the next frame is due, on a fixed schedule that neither drifts nor bursts.
#include "display/FrameSchedule.h"

#include <gtest/gtest.h>

namespace {

using Clock = FrameSchedule::Clock;
using std::chrono::milliseconds;

TEST(FrameSchedule, TheRateADisplayReportsIsBelievedOnlyWithinReason)
{
    const auto second = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1));
    const struct {
        int32 rate;
        int32 used;
    } cases[] = {
        { 60, 60 },
        { 144, 144 },
        { 24, 24 },
        { 500, 500 },
        { 23, FrameSchedule::kDefaultRate },
        { 0, FrameSchedule::kDefaultRate }, // not known
        { -1, FrameSchedule::kDefaultRate },
        { 501, FrameSchedule::kDefaultRate },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(FrameSchedule::IntervalForRate(c.rate), second / c.used);
    }
    EXPECT_EQ(FrameSchedule().Interval(), second / FrameSchedule::kDefaultRate);
}

TEST(FrameSchedule, FramesKeepToTheScheduleWhateverTheyCost)
{
    const Clock::time_point t0 = Clock::now();
    FrameSchedule schedule(milliseconds(10));
    schedule.Restart(t0);
    // A quick frame waits for its slot; a slow one that ends past its slot is due at once, and the
    // next keeps to the schedule instead of starting it again from when the slow one ended.
    EXPECT_EQ(schedule.Next(t0, t0 + milliseconds(2), false), t0 + milliseconds(10));
    EXPECT_EQ(
        schedule.Next(t0 + milliseconds(10), t0 + milliseconds(25), false), t0 + milliseconds(20));
    EXPECT_EQ(
        schedule.Next(t0 + milliseconds(25), t0 + milliseconds(26), false), t0 + milliseconds(30));
}

TEST(FrameSchedule, AfterAStallTheScheduleStartsAfreshInsteadOfABurst)
{
    const Clock::time_point t0 = Clock::now();
    FrameSchedule schedule(milliseconds(10));
    schedule.Restart(t0);
    // The frame due at 10 ms ends at 500 ms: catching up would mean fifty frames at once.
    const Clock::time_point late = t0 + milliseconds(500);
    EXPECT_EQ(schedule.Next(t0, late, false), late);
    EXPECT_EQ(schedule.Next(late, late + milliseconds(1), false), late + milliseconds(10));
    // Just one frame behind is no stall: the schedule holds.
    schedule.Restart(t0);
    EXPECT_EQ(schedule.Next(t0, t0 + milliseconds(20), false), t0 + milliseconds(10));
}

TEST(FrameSchedule, ADisplayThatWaitedForItsRefreshKeepsTheTime)
{
    const Clock::time_point t0 = Clock::now();
    const struct {
        const char* name;
        milliseconds took;
        bool paced;
        Clock::time_point next;
    } cases[] = {
        // The present waited most of a frame: the display's refresh is the schedule.
        { "waited", milliseconds(8), true, t0 + milliseconds(8) },
        { "waited half", milliseconds(5), true, t0 + milliseconds(5) },
        // A present that came back at once did not wait (a hidden window, say).
        { "did not wait", milliseconds(1), true, t0 + milliseconds(10) },
        { "no vsync", milliseconds(8), false, t0 + milliseconds(10) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSchedule schedule(milliseconds(10));
        schedule.Restart(t0);
        EXPECT_EQ(schedule.Next(t0, t0 + c.took, c.paced), c.next);
    }
}

} // namespace

// InputExitPolicy: which input ends a screen-saver run.
#include "display/InputExitPolicy.h"

#include <gtest/gtest.h>

namespace {

// The second pointer position is needed here: an enabled policy also answers false to the first
// one, so only the jump to 500, 500 shows that the switch is off.
TEST(InputExitPolicy, DisabledNothingEndsTheRun)
{
    InputExitPolicy policy(false);
    EXPECT_FALSE(policy.KeyPressed());
    EXPECT_FALSE(policy.ButtonPressed());
    EXPECT_FALSE(policy.PointerAt(0, 0));
    EXPECT_FALSE(policy.PointerAt(500, 500));
}

TEST(InputExitPolicy, AnyKeyOrButtonEndsTheRun)
{
    InputExitPolicy policy(true);
    EXPECT_TRUE(policy.KeyPressed());
    EXPECT_TRUE(policy.ButtonPressed());
}

TEST(InputExitPolicy, OnlyAMoveBeyondTheSlopFromTheFirstPositionEndsTheRun)
{
    const struct {
        int32 dx, dy;
        bool ends;
    } moves[] = {
        { 0, 0, false },
        { InputExitPolicy::kMotionSlop, 0, false }, // on the circle: still a jitter
        { 0, -InputExitPolicy::kMotionSlop, false },
        { InputExitPolicy::kMotionSlop + 1, 0, true },
        { 4, 4, false }, // 5.7 pixels away
        { -5, 4, true }, // 6.4 pixels away
        { 100000, 0, true },
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << "by " << move.dx << ", " << move.dy);
        // Each row gets a fresh policy, because the first position a policy sees stays its
        // reference for later moves. Distance is straight-line: 4, 4 is about 5.7 away and passes,
        // while -5, 4 is about 6.4 away and ends the run.
        InputExitPolicy policy(true);
        EXPECT_FALSE(policy.PointerAt(100, 100)) << "the first position seen is where it rests";
        EXPECT_EQ(policy.PointerAt(100 + move.dx, 100 + move.dy), move.ends);
    }
}

TEST(InputExitPolicy, SmallStepsAddUpFromTheFirstPosition)
{
    InputExitPolicy policy(true);
    EXPECT_FALSE(policy.PointerAt(10, 10));
    // Each step is 4 pixels, within the slop. The second still ends the run, as 18 lies 8 pixels
    // from the first position, 10.
    EXPECT_FALSE(policy.PointerAt(14, 10));
    EXPECT_TRUE(policy.PointerAt(18, 10));
}

TEST(InputExitPolicy, ARebaseMeasuresFromTheNextPosition)
{
    InputExitPolicy policy(true);
    EXPECT_FALSE(policy.PointerAt(10, 10));
    // Without this call the jump to 300, 200 would count as a move from 10, 10. Afterwards 303,
    // 203 is about 4.2 pixels from the new reference and 310, 200 is 10.
    policy.Rebase();
    EXPECT_FALSE(policy.PointerAt(300, 200)) << "the window moved under the pointer";
    EXPECT_FALSE(policy.PointerAt(303, 203));
    EXPECT_TRUE(policy.PointerAt(310, 200));
}

TEST(InputExitPolicy, TheRequestDecidesAndAForeignWindowNeverEndsTheRunByInput)
{
    const struct {
        bool exitOnInput;
        bool foreign;
        bool ends;
    } cases[] = {
        { true, false, true },
        { false, false, false },
        // The daemon that owns the window watches the input.
        { true, true, false },
        { false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "exitOnInput " << c.exitOnInput << ", foreign " << c.foreign);
        DisplayRequest request;
        request.exitOnInput = c.exitOnInput;
        // Enabled only when the request asks for it and the window is not foreign.
        InputExitPolicy policy = InputExitPolicy::For(request, c.foreign);
        EXPECT_EQ(policy.Enabled(), c.ends);
        EXPECT_EQ(policy.KeyPressed(), c.ends);
    }
}

} // namespace

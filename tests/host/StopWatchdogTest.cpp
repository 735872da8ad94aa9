// The stop watchdog's deadline as the environment sets it, and its own sparing of calls that come
// back in time.
#include "StopWatchdog.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

class TimeoutVariable : public ::testing::Test {
protected:
    void TearDown() override { unsetenv(StopWatchdog::kTimeoutVariable); }

    int32 TimeoutFor(const char* value, std::string* warning)
    {
        if (value == nullptr)
            unsetenv(StopWatchdog::kTimeoutVariable);
        else
            setenv(StopWatchdog::kTimeoutVariable, value, 1);
        return StopWatchdog::TimeoutFromEnvironment(warning);
    }
};

} // namespace

TEST_F(TimeoutVariable, DefaultsToFiveSecondsAndTakesWholeMilliseconds)
{
    struct Case {
        const char* value;
        int32 timeoutMs;
        bool warns;
    };
    const Case cases[] = {
        { nullptr, 5000, false },
        { "", 5000, false },
        { "250", 250, false },
        { "1", 1, false },
        { "3600000", 3600000, false },
        { "0", 5000, true },
        { "-5", 5000, true },
        { "3600001", 5000, true },
        { "1.5", 5000, true },
        { " 20", 5000, true },
        { "20ms", 5000, true },
        { "99999999999999999999", 5000, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        std::string warning;
        EXPECT_EQ(TimeoutFor(c.value, &warning), c.timeoutMs);
        EXPECT_EQ(!warning.empty(), c.warns) << warning;
        if (c.warns) {
            EXPECT_NE(warning.find(StopWatchdog::kTimeoutVariable), std::string::npos) << warning;
            EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
        }
    }
}

TEST(StopWatchdog, SaysTheDeadlineInSecondsOrMilliseconds)
{
    EXPECT_EQ(StopWatchdog::DescribeTimeout(5000), "5 s");
    EXPECT_EQ(StopWatchdog::DescribeTimeout(300), "300 ms");
    EXPECT_EQ(StopWatchdog::DescribeTimeout(1500), "1500 ms");
}

// Arming again and again with calls that return quickly never ends the process, even when their
// sum is far beyond the deadline.
// (A deadline many times each call's length: a loaded machine may hold a call up for a while.)
TEST(StopWatchdog, CallsThatReturnInTimeAreSpared)
{
    StopWatchdog dog(300);
    for (int i = 0; i < 60; i++) {
        StopWatchdog::Guard guard = dog.Arm("a quick call");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SUCCEED();
}

// One guard renewed every round of a loop watches each round, not the loop: a loop far longer
// than the deadline goes on while every round is quick.
TEST(StopWatchdog, RenewedRoundsAreSpared)
{
    StopWatchdog dog(200);
    StopWatchdog::Guard guard = dog.Arm("a loop");
    for (int i = 0; i < 60; i++) {
        guard.Renew();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SUCCEED();
}

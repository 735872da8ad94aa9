// The stop watchdog's deadline as the environment sets it, its own sparing of calls that come
// back in time, its ending of one that does not, and its sleeping meanwhile.
#include "StopWatchdog.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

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
// sum is far beyond the deadline; nor does one guard renewed every round of a loop far longer than
// the deadline, while every round is quick. Each runs in a child that ends by itself, with status
// 0 and nothing said, once the whole has outlasted the deadline: a watchdog that counted the sum
// would end it with its own status and line first.
// (A deadline many times each call's length: a loaded machine may hold a call up for a while.)
TEST(StopWatchdogDeath, CallsThatReturnInTimeAreSpared)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Clock = std::chrono::steady_clock;
    EXPECT_EXIT(
        {
            const Clock::time_point start = Clock::now();
            {
                StopWatchdog dog(300);
                for (int i = 0; i < 60; i++) {
                    StopWatchdog::Guard guard = dog.Arm("a quick call");
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // The watchdog gone first: a sanitizer's work at _exit takes time of its own.
            _exit(Clock::now() - start > std::chrono::milliseconds(300) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(
        {
            const Clock::time_point start = Clock::now();
            {
                StopWatchdog dog(200);
                StopWatchdog::Guard guard = dog.Arm("a loop");
                for (int i = 0; i < 60; i++) {
                    guard.Renew();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            _exit(Clock::now() - start > std::chrono::milliseconds(200) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

namespace {

// How often the watchdog's thread has left the CPU so far (from /proc), or nothing when it
// is not found.
std::optional<long> watchdog_switches()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "StopWatchdog")
            continue;
        std::ifstream status(task.path() / "status");
        long switches = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0
                || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches += std::stol(line.substr(line.find(':') + 1));
        }
        return switches;
    }
    return std::nullopt;
}

} // namespace

// With the deadline far off the watchdog sleeps until it is due (or a second, at most) instead of
// looking again and again: through one long call renewed round after round, and through many
// short calls armed one after another, as the run loop arms one a frame.
TEST(StopWatchdog, SleepsWhileTheDeadlineIsFarOff)
{
    if (!std::filesystem::exists("/proc/self/task"))
        GTEST_SKIP() << "no /proc/self/task";
    StopWatchdog dog(5000);
    {
        StopWatchdog::Guard guard = dog.Arm("a long call");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::optional<long> before = watchdog_switches();
        ASSERT_TRUE(before) << "no thread named StopWatchdog";
        for (int i = 0; i < 60; i++) {
            guard.Renew();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Looking every 50 ms, it would have woken a dozen times.
        EXPECT_LE(*watchdog_switches() - *before, 4);
    }
    const std::optional<long> before = watchdog_switches();
    for (int i = 0; i < 60; i++) {
        {
            StopWatchdog::Guard guard = dog.Arm("a round");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Woken by every arming, it would have woken sixty times.
    EXPECT_LE(*watchdog_switches() - *before, 4);
}

// A call armed after the watchdog has slept idle for a while is watched from its arming, and so is
// each renewed round of a loop: the one that hangs ends the process, naming the call.
TEST(StopWatchdogDeath, ACallThatDoesNotReturnEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StopWatchdog dog(200);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            StopWatchdog::Guard guard = dog.Arm("a stuck call");
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        testing::ExitedWithCode(StopWatchdog::kExitStatus),
        "^saverhost: a stuck call did not return within 200 ms; giving up\n$");
    EXPECT_EXIT(
        {
            StopWatchdog dog(200);
            StopWatchdog::Guard guard = dog.Arm("a round");
            for (int i = 0; i < 30; i++) {
                guard.Renew();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        testing::ExitedWithCode(StopWatchdog::kExitStatus), "a round did not return within 200 ms");
}

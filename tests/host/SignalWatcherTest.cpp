// The signal watcher's wait: it sleeps until its time unless a stop signal comes first, which
// ends it at once, however far off the time.
#include "SignalWatcher.h"

#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(SignalWatcher, WaitsUntilItsTimeWithoutASignal)
{
    SignalWatcher signals;
    const Clock::time_point started = Clock::now();
    EXPECT_FALSE(signals.WaitForStop(started + std::chrono::milliseconds(50)));
    EXPECT_GE(seconds_since(started), 0.05);
    EXPECT_EQ(signals.Signal(), 0);
}

TEST(SignalWatcher, ATimeAlreadyPastEndsTheWaitAtOnce)
{
    // time_point::min() is what a recording's first frame is due at: it must not overflow.
    SignalWatcher signals;
    const Clock::time_point started = Clock::now();
    for (const Clock::time_point until : { Clock::time_point::min(), started })
        EXPECT_FALSE(signals.WaitForStop(until));
    EXPECT_LT(seconds_since(started), 30);
}

TEST(SignalWatcher, AStopSignalEndsTheWaitAtOnce)
{
    const Clock::time_point forever = Clock::time_point::max();
    for (const Clock::time_point until : { Clock::now() + std::chrono::minutes(10), forever }) {
        SCOPED_TRACE(until == forever ? "for ever" : "ten minutes");
        SignalWatcher signals;
        // Made after the watcher, the thread blocks the signals too: the process gets it.
        std::thread sender([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kill(getpid(), SIGUSR1);
        });
        const Clock::time_point started = Clock::now();
        EXPECT_TRUE(signals.WaitForStop(until));
        EXPECT_LT(seconds_since(started), 30);
        EXPECT_EQ(signals.Signal(), SIGUSR1);
        sender.join();
        // Already asked: no wait at all.
        EXPECT_TRUE(signals.WaitForStop(until));
    }
}

} // namespace

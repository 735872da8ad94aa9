// logind's signals, from a stand-in for logind (bus_peer logind) on a private bus.
#include "daemon/bus/LogindWatcher.h"

#include "BusPeerProcess.h"
#include "FakeDaemonControl.h"
#include "PrivateBus.h"
#include "Pump.h"

#include <cstdlib>
#include <gtest/gtest.h>

using saverhost::LogindWatcher;

namespace {

// XDG_SESSION_ID for one test.
class SessionIdVariable {
public:
    explicit SessionIdVariable(const char* value)
    {
        if (const char* old = std::getenv("XDG_SESSION_ID"))
            fOld = old;
        value ? setenv("XDG_SESSION_ID", value, 1) : unsetenv("XDG_SESSION_ID");
    }
    ~SessionIdVariable()
    {
        fOld ? setenv("XDG_SESSION_ID", fOld->c_str(), 1) : unsetenv("XDG_SESSION_ID");
    }

private:
    std::optional<std::string> fOld;
};

class LogindWatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fBus.Error().empty())
            GTEST_SKIP() << fBus.Error();
        fLogind = std::make_unique<BusPeerProcess>("logind", fBus.Address());
        ASSERT_FALSE(fLogind->Name().empty()) << fLogind->Error();
        fPump.Add(fLogind->Channel());
    }

    // With its delay inhibitor taken.
    std::unique_ptr<LogindWatcher> Open()
    {
        std::string why;
        auto watcher = LogindWatcher::Open(fControl, why, fBus.Address());
        EXPECT_TRUE(watcher) << why;
        if (!watcher)
            return nullptr;
        fPump.Add(*watcher);
        EXPECT_EQ(fLogind->Next(fPump), "inhibit sleep saverhost delay");
        EXPECT_TRUE(fPump.Until([&] { return watcher->HoldsSleepInhibitor(); }));
        return watcher;
    }

    PrivateBus fBus;
    FakeDaemonControl fControl;
    std::unique_ptr<BusPeerProcess> fLogind;
    Pump fPump;
};

TEST_F(LogindWatcherTest, FindsTheSessionByItsIdOrByThisProcess)
{
    struct Case {
        const char* sessionId;
        const char* path;
    };
    const Case cases[] = {
        { "c7", "/org/freedesktop/login1/session/c7" },
        { nullptr, "/org/freedesktop/login1/session/by_5fpid" },
        { "", "/org/freedesktop/login1/session/by_5fpid" },
    };
    for (const Case& c : cases) {
        SessionIdVariable id(c.sessionId);
        std::string why;
        auto watcher = LogindWatcher::Open(fControl, why, fBus.Address());
        ASSERT_TRUE(watcher) << why;
        EXPECT_EQ(watcher->SessionPath(), c.path) << (c.sessionId ? c.sessionId : "(unset)");
    }
}

TEST_F(LogindWatcherTest, LockSessionLocksOnlyForThisSession)
{
    SessionIdVariable id("c7");
    auto watcher = Open();
    ASSERT_TRUE(watcher);
    EXPECT_EQ(fLogind->Ask(fPump, "lock /org/freedesktop/login1/session/c8"), "ok");
    EXPECT_EQ(fLogind->Ask(fPump, "lock /org/freedesktop/login1/session/c7"), "ok");
    // Signals come in order: once the second is seen, the first was passed over.
    EXPECT_TRUE(fPump.Until([&] { return fControl.locks > 0; }));
    EXPECT_EQ(fControl.locks, 1);
}

TEST_F(LogindWatcherTest, SleepWaitsForTheLockThenReleasesTheDelayAndTakesItAgainOnResume)
{
    SessionIdVariable id("c7");
    auto watcher = Open();
    ASSERT_TRUE(watcher);

    EXPECT_EQ(fLogind->Ask(fPump, "sleep 1"), "ok");
    ASSERT_TRUE(fPump.Until([&] { return !fControl.sleepLocks.empty(); }));
    EXPECT_FALSE(watcher->HoldsSleepInhibitor());
    // Not released while the lock is under way.
    EXPECT_EQ(fLogind->Ask(fPump, "ping"), "pong");
    fControl.sleepLocks[0]();
    EXPECT_EQ(fLogind->Next(fPump), "released");

    EXPECT_EQ(fLogind->Ask(fPump, "sleep 0"), "ok");
    EXPECT_EQ(fLogind->Next(fPump), "inhibit sleep saverhost delay");
    EXPECT_TRUE(fPump.Until([&] { return watcher->HoldsSleepInhibitor(); }));
    EXPECT_EQ(fControl.sleepLocks.size(), 1u);
}

TEST_F(LogindWatcherTest, ADoneAfterTheWatcherHasGoneStillReleases)
{
    SessionIdVariable id("c7");
    auto watcher = Open();
    ASSERT_TRUE(watcher);
    EXPECT_EQ(fLogind->Ask(fPump, "sleep 1"), "ok");
    ASSERT_TRUE(fPump.Until([&] { return !fControl.sleepLocks.empty(); }));
    watcher.reset();
    fControl.sleepLocks[0]();
    // The pump would still ask the watcher.
    EXPECT_EQ(fLogind->Channel().WaitLine(20), "released");
}

TEST(LogindWatcherAbsentTest, NoLogindOrNoBusGivesNoWatcher)
{
    PrivateBus bus;
    if (!bus.Error().empty())
        GTEST_SKIP() << bus.Error();
    FakeDaemonControl control;
    for (std::string address : { bus.Address(), std::string("unix:path=/nonexistent/bus") }) {
        std::string why;
        EXPECT_FALSE(LogindWatcher::Open(control, why, address)) << address;
        EXPECT_FALSE(why.empty());
    }
}

} // namespace

// org.freedesktop.ScreenSaver on a private bus, with the test's own callers as child processes
// that stay connected, and a fake daemon behind it.
#include "daemon/bus/ScreenSaverService.h"

#include "BusPeerProcess.h"
#include "FakeDaemonControl.h"
#include "PrivateBus.h"
#include "Pump.h"

#include <gtest/gtest.h>

using saverhost::ScreenSaverService;

namespace {

class ScreenSaverServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fBus.Error().empty())
            GTEST_SKIP() << fBus.Error();
        std::string why;
        fService = ScreenSaverService::Open(fControl, why, fBus.Address());
        ASSERT_TRUE(fService) << why;
        fControl.observer = fService.get();
        fPump.Add(*fService);
    }

    std::unique_ptr<BusPeerProcess> Caller()
    {
        auto caller = std::make_unique<BusPeerProcess>("client", fBus.Address());
        EXPECT_FALSE(caller->Name().empty()) << caller->Error();
        fPump.Add(caller->Channel());
        return caller;
    }

    std::string Inhibit(BusPeerProcess& caller, const std::string& application = "player",
        const std::string& reason = "video")
    {
        std::string answer = caller.Ask(fPump, "inhibit " + application + " " + reason);
        EXPECT_EQ(answer.rfind("cookie ", 0), 0u) << answer;
        return answer.substr(answer.find(' ') + 1);
    }

    bool InhibitorsDropTo(size_t count)
    {
        return fPump.Until([&] { return fControl.inhibitors.size() == count; });
    }

    PrivateBus fBus;
    FakeDaemonControl fControl;
    std::unique_ptr<ScreenSaverService> fService;
    Pump fPump;
};

TEST_F(ScreenSaverServiceTest, InhibitGivesTheDaemonWhoWhyAndSinceWhenUntilUnInhibit)
{
    auto caller = Caller();
    auto before = std::chrono::system_clock::now();
    std::string cookie = Inhibit(*caller, "mpv", "playing");
    auto after = std::chrono::system_clock::now();

    ASSERT_EQ(fControl.inhibitors.size(), 1u);
    const saverhost::Inhibitor& inhibitor = fControl.inhibitors[0];
    EXPECT_EQ(std::to_string(inhibitor.cookie), cookie);
    EXPECT_NE(inhibitor.cookie, 0u);
    EXPECT_EQ(inhibitor.application, "mpv");
    EXPECT_EQ(inhibitor.reason, "playing");
    EXPECT_EQ(inhibitor.owner, caller->Name());
    EXPECT_GE(inhibitor.since, before);
    EXPECT_LE(inhibitor.since, after);

    // A second one from the same caller, through the other path, has a cookie of its own.
    EXPECT_EQ(caller->Ask(fPump, "path /ScreenSaver"), "ok");
    std::string second = Inhibit(*caller, "mpv", "again");
    EXPECT_NE(second, cookie);
    EXPECT_EQ(fControl.inhibitors.size(), 2u);

    EXPECT_EQ(caller->Ask(fPump, "uninhibit " + cookie), "ok");
    ASSERT_EQ(fControl.inhibitors.size(), 1u);
    EXPECT_EQ(fControl.inhibitors[0].reason, "again");
    EXPECT_EQ(caller->Ask(fPump, "uninhibit " + second), "ok");
    EXPECT_TRUE(fControl.inhibitors.empty());
    // Released twice: nothing left to release, and no error.
    EXPECT_EQ(caller->Ask(fPump, "uninhibit " + second), "ok");
}

TEST_F(ScreenSaverServiceTest, ACallerThatGoesTakesItsInhibitorsWithIt)
{
    auto staying = Caller();
    auto leaving = Caller();
    Inhibit(*staying, "presenter", "slides");
    Inhibit(*leaving, "game", "playing");
    Inhibit(*leaving, "game", "cutscene");
    ASSERT_EQ(fControl.inhibitors.size(), 3u);

    leaving->Kill();
    ASSERT_TRUE(InhibitorsDropTo(1)) << fControl.inhibitors.size() << " inhibitors left";
    EXPECT_EQ(fControl.inhibitors[0].owner, staying->Name());

    staying->Kill();
    EXPECT_TRUE(InhibitorsDropTo(0));
}

TEST_F(ScreenSaverServiceTest, ACallerGoneBeforeItsInhibitIsAnsweredLeavesNone)
{
    // It has left, and the bus has said so, before the service reads its call: the service's
    // watch of it comes too late to see it leave.
    auto caller = Caller();
    auto other = Caller();
    caller->Channel().Send("inhibit-and-leave");
    caller->WaitForExit();
    // A round trip through the bus, which has then seen the first caller's end.
    EXPECT_EQ(other->Ask(fPump, "ping"), "pong");
    ASSERT_TRUE(fPump.Until([&] { return fControl.inhibitorUpdates >= 1; }));
    EXPECT_TRUE(InhibitorsDropTo(0));
}

TEST_F(ScreenSaverServiceTest, OnlyTheCallerThatInhibitedMayRelease)
{
    auto owner = Caller();
    auto other = Caller();
    std::string cookie = Inhibit(*owner);
    EXPECT_EQ(
        other->Ask(fPump, "uninhibit " + cookie), "error org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(fControl.inhibitors.size(), 1u);
    EXPECT_EQ(owner->Ask(fPump, "uninhibit " + cookie), "ok");
    EXPECT_TRUE(fControl.inhibitors.empty());
}

TEST_F(ScreenSaverServiceTest, OneCallerCannotPileUpInhibitors)
{
    auto caller = Caller();
    std::string answer;
    int granted = 0;
    while ((answer = caller->Ask(fPump, "inhibit loop again")).rfind("cookie ", 0) == 0
        && granted < 1000)
        granted++;
    EXPECT_EQ(answer, "error org.freedesktop.DBus.Error.LimitsExceeded");
    EXPECT_EQ(granted, 64);
    // Others are not held back by it.
    auto other = Caller();
    Inhibit(*other);
    EXPECT_EQ(fControl.inhibitors.size(), 65u);
}

TEST_F(ScreenSaverServiceTest, TheOtherCallsGoToTheDaemon)
{
    auto caller = Caller();
    fControl.idleTime = std::chrono::seconds(42);
    fControl.activeTime = std::chrono::seconds(7);
    struct Case {
        const char* command;
        const char* answer;
    };
    const Case cases[] = {
        { "getsessionidletime", "idletime 42" },
        { "getactivetime", "activetime 7" },
        { "getactive", "active 0" },
        { "lock", "ok" },
        { "activity", "ok" },
        { "setactive 1", "result 1" },
        { "getactive", "active 1" },
        { "setactive 0", "result 1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(caller->Ask(fPump, c.command), c.answer) << c.command;
    EXPECT_EQ(fControl.locks, 1);
    EXPECT_EQ(fControl.activities, 1);
    EXPECT_EQ(fControl.setActiveCalls, (std::vector<bool> { true, false }));
}

TEST_F(ScreenSaverServiceTest, ActiveChangedFollowsTheSaverOnBothPaths)
{
    auto caller = Caller();
    EXPECT_EQ(caller->Ask(fPump, "getactive"), "active 0");
    for (bool active : { true, false }) {
        fControl.Show(active);
        std::string value = active ? " 1" : " 0";
        EXPECT_EQ(caller->Next(fPump), "changed /org/freedesktop/ScreenSaver" + value);
        EXPECT_EQ(caller->Next(fPump), "changed /ScreenSaver" + value);
        EXPECT_EQ(caller->Ask(fPump, "getactive"), "active" + value);
    }
}

TEST_F(ScreenSaverServiceTest, TheNameTakenOrNoBusIsOneLineAndNoService)
{
    FakeDaemonControl control;
    std::string why;
    EXPECT_FALSE(ScreenSaverService::Open(control, why, fBus.Address()));
    EXPECT_NE(why.find("org.freedesktop.ScreenSaver already belongs to another program (pid "),
        std::string::npos)
        << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);

    why.clear();
    EXPECT_FALSE(ScreenSaverService::Open(control, why, "unix:path=/nonexistent/saverhost-bus"));
    EXPECT_EQ(why.rfind("no session bus (", 0), 0u) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
}

TEST_F(ScreenSaverServiceTest, ABusThatGoesAwayDropsEveryInhibitorAndIsLeftOut)
{
    auto caller = Caller();
    Inhibit(*caller);
    fBus.Stop();
    EXPECT_TRUE(InhibitorsDropTo(0));
    EXPECT_EQ(fService->Fd(), -1);
}

} // namespace

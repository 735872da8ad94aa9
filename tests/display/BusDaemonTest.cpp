// `saverhost daemon` with a session bus of the test's own, on the test's compositor
// (ext-idle-notify-v1): an application that asks over the bus for no saver (Inhibit) keeps it
// off when the seat goes idle, and the saver comes once it releases or leaves; GetActive and
// ActiveChanged follow the saver; and logind, where it answers, locks the screen.
#include "BusPeerProcess.h"
#include "FakeCompositor.h"
#include "PrivateBus.h"
#include "Pump.h"
#include "WaylandSaverTest.h"

#include <cstdio>
#include <fstream>

namespace {

class BusDaemonTest : public WaylandSaverTest {
protected:
    void SetUp() override
    {
        if (!fBus.Error().empty())
            GTEST_SKIP() << fBus.Error();
        ASSERT_EQ(fCompositor.Error(), "");
    }

    // With `settings` after the add-on; `systemBus`: where the daemon finds logind (none there
    // by default, whatever this machine has).
    void StartDaemon(const std::string& settings = "timeout = 2s\n",
        const std::string& systemBus = "unix:path=/nonexistent/system_bus_socket")
    {
        std::filesystem::create_directories(fDir.File("config/saverhost"));
        std::ofstream(fDir.File("config/saverhost/saverhost.conf"))
            << "addon = " << PATTERN_MODULE << "\n"
            << settings;
        fDaemon.SetEnv("WAYLAND_DISPLAY", fCompositor.Socket());
        fDaemon.SetEnv("DISPLAY", std::nullopt);
        fDaemon.SetEnv("XDG_RUNTIME_DIR", fDir.Path());
        fDaemon.SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
        fDaemon.SetEnv("DBUS_SESSION_BUS_ADDRESS", fBus.Address());
        fDaemon.SetEnv("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
        fDaemon.SetEnv("XDG_SESSION_ID", "c7");
        ASSERT_TRUE(fDaemon.Start(SAVERHOST, { "daemon" }));
        // It answers once its loop runs, with the bus name taken.
        ASSERT_TRUE(WaitFor([&] { return StateIs("waiting"); })) << fDaemon.Wait(1).err;
    }

    void TearDown() override
    {
        if (!fDaemon.Running())
            return;
        fDaemon.Signal(SIGTERM);
        ChildResult result = fDaemon.Wait(20);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        // The bus was there and the name free, and logind is not worth a word: nothing said.
        EXPECT_EQ(result.err.find("bus"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("logind"), std::string::npos) << result.err;
    }

    std::string Status()
    {
        return run_child(fDir.Path(), SAVERHOST, { "status" },
            { { "WAYLAND_DISPLAY", fCompositor.Socket() }, { "XDG_RUNTIME_DIR", fDir.Path() } })
            .out;
    }
    bool StateIs(const std::string& state)
    {
        return Status().find("state: " + state + "\n") != std::string::npos;
    }

    std::unique_ptr<BusPeerProcess> Caller()
    {
        auto caller = std::make_unique<BusPeerProcess>("client", fBus.Address());
        EXPECT_FALSE(caller->Name().empty()) << caller->Error();
        fPump.Add(caller->Channel());
        return caller;
    }

    // Inhibits, and says how long the answer took: the daemon has the inhibitor once the call
    // returns.
    std::string Inhibit(BusPeerProcess& caller)
    {
        const Clock::time_point asked = Clock::now();
        std::string answer = caller.Ask(fPump, "inhibit player video");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        std::printf("Inhibit answered in %.2f ms\n", ms);
        EXPECT_EQ(answer.rfind("cookie ", 0), 0u) << answer;
        return answer.substr(answer.find(' ') + 1);
    }

    // The seat idle with the inhibitor held: the daemon has looked, and left the saver off.
    void IdleUnderTheInhibitor(const std::string& owner)
    {
        fCompositor.SetIdle(true);
        ASSERT_TRUE(WaitFor([&] { return StateIs("idle, inhibited"); })) << Status();
        const std::string status = Status();
        EXPECT_NE(status.find("  player: video (since "), std::string::npos) << status;
        EXPECT_NE(status.find(", " + owner + ")\n"), std::string::npos) << status;
    }

    void TheSaverComes(BusPeerProcess& watcher)
    {
        const int frames = fCompositor.Frames();
        EXPECT_TRUE(WaitFor([&] { return StateIs("active"); })) << Status();
        EXPECT_TRUE(WaitFor([&] { return fCompositor.Frames() > frames; }));
        EXPECT_EQ(watcher.Next(fPump), "changed /org/freedesktop/ScreenSaver 1");
        EXPECT_EQ(watcher.Next(fPump), "changed /ScreenSaver 1");
        EXPECT_EQ(watcher.Ask(fPump, "getactive"), "active 1");
    }

    void TheSeatIsBack(BusPeerProcess& watcher)
    {
        fCompositor.SetIdle(false);
        EXPECT_TRUE(WaitFor([&] { return StateIs("waiting"); })) << Status();
        EXPECT_EQ(watcher.Next(fPump), "changed /org/freedesktop/ScreenSaver 0");
        EXPECT_EQ(watcher.Next(fPump), "changed /ScreenSaver 0");
        EXPECT_EQ(watcher.Ask(fPump, "getactive"), "active 0");
    }

    PrivateBus fBus;
    FakeCompositor fCompositor { fDir.Path(), [] {
                                    FakeCompositor::Options options;
                                    options.idleNotifier = true;
                                    return options;
                                }() };
    ChildProcess fDaemon { fDir.Path() };
    Pump fPump;
};

TEST_F(BusDaemonTest, AnInhibitorKeepsTheSaverOffUntilReleasedOrItsCallerIsGone)
{
    StartDaemon();
    auto watcher = Caller();
    EXPECT_EQ(watcher->Ask(fPump, "getactive"), "active 0");

    // Released.
    auto player = Caller();
    std::string cookie = Inhibit(*player);
    IdleUnderTheInhibitor(player->Name());
    EXPECT_EQ(fCompositor.Frames(), 0);
    EXPECT_EQ(player->Ask(fPump, "uninhibit " + cookie), "ok");
    TheSaverComes(*watcher);
    TheSeatIsBack(*watcher);

    // Its caller killed.
    Inhibit(*player);
    IdleUnderTheInhibitor(player->Name());
    player->Kill();
    TheSaverComes(*watcher);
    TheSeatIsBack(*watcher);
}

// With logind (the test's stand-in, on a bus of its own as the system bus): `loginctl
// lock-session` runs the lock command, and so does the machine going to sleep, whose delay
// inhibitor the daemon releases once the locker has returned, and takes again on resume.
TEST_F(BusDaemonTest, LogindsLockAndSleepRunTheLockCommand)
{
    PrivateBus systemBus;
    ASSERT_EQ(systemBus.Error(), "");
    BusPeerProcess logind("logind", systemBus.Address());
    ASSERT_FALSE(logind.Name().empty()) << logind.Error();
    fPump.Add(logind.Channel());
    const std::string locked = fDir.File("locked");
    StartDaemon("timeout = 1h\nlock-command = touch " + locked + "\n", systemBus.Address());
    EXPECT_EQ(logind.Next(fPump), "inhibit sleep saverhost delay");

    EXPECT_EQ(logind.Ask(fPump, "lock /org/freedesktop/login1/session/c7"), "ok");
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(locked); }));
    std::filesystem::remove(locked);

    EXPECT_EQ(logind.Ask(fPump, "sleep 1"), "ok");
    EXPECT_EQ(logind.Next(fPump), "released");
    EXPECT_TRUE(std::filesystem::exists(locked));
    EXPECT_EQ(logind.Ask(fPump, "sleep 0"), "ok");
    EXPECT_EQ(logind.Next(fPump), "inhibit sleep saverhost delay");
}

} // namespace

// `saverhost daemon` on an X server (Xvfb) with a session bus of the test's own, in real time:
// once the server has been idle past the timeout, an application's inhibitor still keeps the
// saver off, and the saver comes as soon as it is released.
#include "BusPeerProcess.h"
#include "ChildProcess.h"
#include "PrivateBus.h"
#include "Pump.h"
#include "TempFolder.h"
#include "TestDeadline.h"
#include "XvfbServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(X11BusDaemonTest, AnInhibitorKeepsTheSaverOffPastTheTimeoutUntilReleased)
{
    if (!XvfbServer::Available() || !program_in_path("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    PrivateBus bus;
    ASSERT_EQ(bus.Error(), "");
    XvfbServer server;
    ASSERT_FALSE(server.Name().empty()) << server.Error();
    TempFolder dir;
    std::filesystem::create_directories(dir.File("config/saverhost"));
    std::ofstream(dir.File("config/saverhost/saverhost.conf"))
        << "timeout = 2s\naddon = " << ORREN_KORVE << "\n";
    const std::map<std::string, std::optional<std::string>> environment { { "DISPLAY",
                                                                              server.Name() },
        { "WAYLAND_DISPLAY", std::nullopt }, { "XDG_RUNTIME_DIR", dir.Path() },
        { "XDG_CONFIG_HOME", dir.File("config") }, { "DBUS_SESSION_BUS_ADDRESS", bus.Address() },
        { "DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket" } };
    const auto status
        = [&] { return run_child(dir.Path(), SAVERHOST, { "status" }, environment).out; };
    const auto state = [&](const std::string& name) {
        return status().find("state: " + name + "\n") != std::string::npos;
    };
    // The daemon's state is asked for again and again; the peer's answers come through the pump.
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + test_deadline::kPicture;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    Pump pump;

    ChildProcess daemon(dir.Path());
    for (const auto& [name, value] : environment)
        daemon.SetEnv(name, value);
    ASSERT_TRUE(daemon.Start(SAVERHOST, { "daemon" }));
    ASSERT_TRUE(waitFor([&] { return !status().empty(); })) << daemon.Wait(1).err;
    BusPeerProcess player("client", bus.Address());
    ASSERT_FALSE(player.Name().empty()) << player.Error();
    pump.Add(player.Channel());
    std::string cookie = player.Ask(pump, "inhibit presenter slides");
    ASSERT_EQ(cookie.rfind("cookie ", 0), 0u) << cookie;
    // Input after the inhibitor, so that the idle time to come is all under it; on a slow machine
    // the saver may have come first, and takes input once it has settled.
    int x = 10;
    EXPECT_TRUE(waitFor([&] {
        run_child(
            dir.Path(), "xdotool", { "mousemove", std::to_string(x ^= 300), "10" }, environment);
        return state("waiting");
    })) << status();

    // The server says the seat is idle after the timeout; the saver stays off.
    EXPECT_TRUE(waitFor([&] { return state("idle, inhibited"); })) << status();
    EXPECT_EQ(player.Ask(pump, "getactive"), "active 0");
    EXPECT_EQ(player.Ask(pump, "uninhibit " + cookie.substr(7)), "ok");
    EXPECT_TRUE(waitFor([&] { return state("active"); })) << status();

    daemon.Signal(SIGTERM);
    ChildResult result = daemon.Wait(20);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err.find("bus"), std::string::npos) << result.err;
}

} // namespace

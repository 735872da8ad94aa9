// `saverhost daemon` on an X server (Xvfb): the MIT-SCREEN-SAVER extension tells when the server
// has been idle for the timeout, with no polling; xdotool's input ends the saver, an
// application's XResetScreenSaver (`xset s reset`, as `xdg-screensaver reset` runs it) counts as
// input and keeps it off; at the end the server's own screen-saver settings are as they were.
#include "ChildProcess.h"
#include "TempFolder.h"
#include "TestDeadline.h"
#include "XvfbServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

class X11DaemonTest : public testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override
    {
        if (!XvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : { "xdotool", "xset" }) {
            if (!program_in_path(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        fServer = std::make_unique<XvfbServer>();
        ASSERT_FALSE(fServer->Name().empty()) << fServer->Error();
    }

    std::map<std::string, std::optional<std::string>> Environment() const
    {
        return { { "DISPLAY", fServer->Name() }, { "WAYLAND_DISPLAY", std::nullopt },
            { "XDG_RUNTIME_DIR", fDir.Path() }, { "XDG_CONFIG_HOME", fDir.File("config") } };
    }

    ChildResult Tool(const std::string& program, const std::vector<std::string>& args)
    {
        return run_child(fDir.Path(), program, args, Environment(), 10);
    }

    std::string Status() { return Tool(SAVERHOST, { "status" }).out; }

    bool StateIs(const std::string& state)
    {
        return Status().find("state: " + state + "\n") != std::string::npos;
    }

    static bool WaitFor(const std::function<bool()>& done)
    {
        const Clock::time_point deadline = Clock::now() + test_deadline::kPicture;
        while (Clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    TempFolder fDir;
    std::unique_ptr<XvfbServer> fServer;
};

} // namespace

TEST_F(X11DaemonTest, IdleStartsTheSaverInputEndsItAndResetsKeepItOff)
{
    const std::string before = Tool("xset", { "q" }).out;
    std::filesystem::create_directories(fDir.File("config/saverhost"));
    std::ofstream(fDir.File("config/saverhost/saverhost.conf"))
        << "timeout = 2s\naddon = " << ORREN_KORVE << "\n";
    ChildProcess daemon(fDir.Path());
    for (const auto& [name, value] : Environment())
        daemon.SetEnv(name, value);
    ASSERT_TRUE(daemon.Start(SAVERHOST, { "daemon" }));
    ASSERT_TRUE(WaitFor([&] { return !Status().empty(); })) << daemon.Wait(1).err;
    EXPECT_NE(Status().find("idle source: MIT-SCREEN-SAVER\n"), std::string::npos) << Status();

    EXPECT_TRUE(WaitFor([&] { return StateIs("active"); })) << Status();
    // The saver's windows are up.
    EXPECT_TRUE(WaitFor([&] {
        return !Tool("xdotool", { "search", "--onlyvisible", "--name", "." }).out.empty();
    }));
    // The saver takes input once it has settled; until then the pointer moves again.
    int x = 10;
    EXPECT_TRUE(WaitFor([&] {
        Tool("xdotool", { "mousemove", std::to_string(x ^= 300), "10" });
        return StateIs("waiting");
    })) << Status();

    // An application that resets the server's count, again and again, keeps the saver off.
    // Resets far apart from each other in the timeout hold it off even on a slow machine.
    std::ofstream(fDir.File("config/saverhost/saverhost.conf"))
        << "timeout = 6s\naddon = " << ORREN_KORVE << "\n";
    EXPECT_TRUE(WaitFor([&] { return Status().find("after 6s") != std::string::npos; }));
    EXPECT_TRUE(WaitFor([&] {
        Tool("xdotool", { "mousemove", std::to_string(x ^= 300), "20" });
        return StateIs("waiting");
    })) << Status();
    for (int i = 0; i < 20; i++) {
        Tool("xset", { "s", "reset" });
        EXPECT_TRUE(StateIs("waiting")) << Status();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(WaitFor([&] { return StateIs("active"); })) << Status();

    daemon.Signal(SIGTERM);
    ChildResult result = daemon.Wait(20);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Tool("xset", { "q" }).out, before);
}

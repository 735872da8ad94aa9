// What saverhost does with what the compositors at hand do not offer, on a compositor of the
// test's own (FakeCompositor): a protocol error in the middle of a run ends it with the
// compositor's words and status 1, the settings written; a compositor with no shell, or none at
// all, is a one-line error before the add-on runs; a fractional scale gets a buffer of the
// exact size, shown through a viewport at the window's logical size.
#include "FakeCompositor.h"

#include "TestFiles.h"
#include "WaylandSaverTest.h"

#include <fstream>

namespace {

class FakeCompositorTest : public WaylandSaverTest {
protected:
    // saverhost on the fake compositor: its socket only.
    ChildResult Run(FakeCompositor& compositor, const std::vector<std::string>& args,
        const std::string& addon = PATTERN_MODULE)
    {
        EXPECT_EQ(compositor.Error(), "");
        fEnvironment = { { "WAYLAND_DISPLAY", compositor.Socket() }, { "DISPLAY", std::nullopt },
            { "XSCREENSAVER_WINDOW", std::nullopt }, { "SAVERHOST_DISPLAY", std::nullopt } };
        std::unique_ptr<ChildProcess> child = Start(args, addon);
        return child->Wait(20);
    }

    std::unique_ptr<ChildProcess> Start(
        const std::vector<std::string>& args, const std::string& addon)
    {
        auto child = std::make_unique<ChildProcess>(fDir.Path());
        for (const auto& [name, value] : fEnvironment)
            child->SetEnv(name, value);
        child->SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
        std::vector<std::string> all { "save", "--settings", Settings() };
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(addon);
        EXPECT_TRUE(child->Start(SAVERHOST, all));
        return child;
    }
};

} // namespace

TEST_F(FakeCompositorTest, AProtocolErrorEndsTheRunWithTheCompositorsWords)
{
    FakeCompositor::Options options;
    options.failAfter = 3;
    options.failMessage = "the test's compositor takes three frames only";
    FakeCompositor compositor(fDir.Path(), options);
    // OrrenKorve's sweep changes every frame.
    ChildResult result = Run(compositor, { "--size", "64x48", "--pace", "1" }, ORREN_KORVE);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The object the error is about, with its id, and the compositor's words.
    EXPECT_EQ(
        result.err.rfind(
            "saverhost: wayland display: the compositor reported a protocol error: wl_surface@", 0),
        0u)
        << result.err;
    EXPECT_TRUE(result.err.ends_with(": error 2: the test's compositor takes three frames only\n"))
        << result.err;
    EXPECT_EQ(compositor.Frames(), 4);
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

TEST_F(FakeCompositorTest, ACompositorWithNoShellIsAOneLineError)
{
    FakeCompositor::Options options;
    options.shell = false;
    FakeCompositor compositor(fDir.Path(), options);
    ChildResult result = Run(compositor, {});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.err,
        "saverhost: wayland display: the compositor offers no way to show a window (it lacks "
        "both zwlr_layer_shell_v1 and xdg_wm_base)\n");
    EXPECT_FALSE(std::filesystem::exists(Settings()));
}

TEST_F(FakeCompositorTest, ACompositorThatIsNotThereIsAnError)
{
    const struct {
        const char* name;
        std::string display;
    } cases[] = {
        { "a name in XDG_RUNTIME_DIR", "saverhost-no-such-display" },
        { "a path", fDir.File("wayland-none") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fEnvironment = { { "WAYLAND_DISPLAY", c.display }, { "DISPLAY", std::nullopt },
            { "XSCREENSAVER_WINDOW", std::nullopt }, { "SAVERHOST_DISPLAY", std::nullopt } };
        ChildResult result = Start({}, PATTERN_MODULE)->Wait(20);
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        EXPECT_EQ(result.err, "saverhost: cannot connect to Wayland display " + c.display + "\n");
        EXPECT_FALSE(std::filesystem::exists(Settings()));
    }
}

TEST_F(FakeCompositorTest, AFractionalScaleGetsABufferOfTheExactSize)
{
    FakeCompositor::Options options;
    options.preferredScale120 = 180; // 1.5
    FakeCompositor compositor(fDir.Path(), options);
    fEnvironment = { { "WAYLAND_DISPLAY", compositor.Socket() }, { "DISPLAY", std::nullopt },
        { "XSCREENSAVER_WINDOW", std::nullopt }, { "SAVERHOST_DISPLAY", std::nullopt } };
    auto child = std::make_unique<ChildProcess>(fDir.Path());
    for (const auto& [name, value] : fEnvironment)
        child->SetEnv(name, value);
    ASSERT_TRUE(child->Start(SAVERHOST,
        { "config", "--settings", Settings(), "--size", "400x300", "--duration", "0.5",
            "--snapshot", Snapshot(), PATTERN_MODULE }));
    ChildResult result = child->Wait(20);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const FakeCompositor::Sizes sizes = compositor.LastSizes();
    EXPECT_EQ(sizes.bufferWidth, 600);
    EXPECT_EQ(sizes.bufferHeight, 450);
    EXPECT_EQ(sizes.viewportWidth, 400);
    EXPECT_EQ(sizes.viewportHeight, 300);
    Image snapshot = Image::Read(Snapshot());
    EXPECT_EQ(snapshot.width, 600);
    EXPECT_EQ(snapshot.height, 450);
}

// `saverhost daemon` on ext-idle-notify-v1: it asks for a notification at the timeout, starts
// the saver when the seat is idle and ends it when the seat is back; a changed settings file (or
// SIGHUP) asks again with the new timeout, and a bad one keeps the settings in effect.
TEST_F(FakeCompositorTest, TheDaemonFollowsExtIdleNotifyAndReadsItsSettingsAgain)
{
    FakeCompositor::Options options;
    options.idleNotifier = true;
    FakeCompositor compositor(fDir.Path(), options);
    ASSERT_EQ(compositor.Error(), "");
    const std::string conf = fDir.File("config/saverhost/saverhost.conf");
    std::filesystem::create_directories(fDir.File("config/saverhost"));
    const auto write = [&](const std::string& text) {
        // As an editor saves: a new file renamed over the old one.
        std::ofstream(conf + ".new") << "addon = " << PATTERN_MODULE << "\n" << text;
        std::filesystem::rename(conf + ".new", conf);
    };
    write("timeout = 3s\n");

    ChildProcess daemon(fDir.Path());
    daemon.SetEnv("WAYLAND_DISPLAY", compositor.Socket());
    daemon.SetEnv("DISPLAY", std::nullopt);
    daemon.SetEnv("XDG_RUNTIME_DIR", fDir.Path());
    daemon.SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
    ASSERT_TRUE(daemon.Start(SAVERHOST, { "daemon" }));
    const auto status = [&] {
        return run_child(fDir.Path(), SAVERHOST, { "status" },
            { { "WAYLAND_DISPLAY", compositor.Socket() }, { "XDG_RUNTIME_DIR", fDir.Path() } })
            .out;
    };
    const auto timeouts = [&] { return compositor.IdleTimeouts(); };
    ASSERT_TRUE(WaitFor([&] { return timeouts() == std::vector<uint32_t> { 3000 }; }))
        << daemon.Wait(1).err;

    compositor.SetIdle(true);
    EXPECT_TRUE(WaitFor([&] { return status().find("state: active\n") != std::string::npos; }))
        << status();
    const int frames = compositor.Frames();
    EXPECT_TRUE(WaitFor([&] { return compositor.Frames() > frames; }));
    compositor.SetIdle(false);
    EXPECT_TRUE(WaitFor([&] { return status().find("state: waiting\n") != std::string::npos; }))
        << status();

    write("timeout = 90s\n");
    EXPECT_TRUE(WaitFor([&] { return timeouts().back() == 90000; }));
    write("timeout = 90x\n");
    EXPECT_TRUE(WaitFor([&] {
        return read_file(daemon.ErrPath()).find("saverhost.conf:2: 'timeout' wants a duration")
            != std::string::npos;
    }));
    EXPECT_NE(status().find("(the saver after 1m30s)"), std::string::npos) << status();
    daemon.Signal(SIGHUP);
    std::filesystem::remove(conf);
    EXPECT_TRUE(WaitFor([&] { return timeouts().back() == 600000; }));

    daemon.Signal(SIGTERM);
    ChildResult result = daemon.Wait(20);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// The screens go off after `off` of idle time and on at the first input, through wlroots' output
// power management; `status` says what the compositor's mode events said.
TEST_F(FakeCompositorTest, TheDaemonTurnsTheOutputsOffAfterOffAndOnWhenTheSeatIsBack)
{
    FakeCompositor::Options options;
    options.idleNotifier = true;
    FakeCompositor compositor(fDir.Path(), options);
    ASSERT_EQ(compositor.Error(), "");
    std::filesystem::create_directories(fDir.File("config/saverhost"));
    std::ofstream(fDir.File("config/saverhost/saverhost.conf"))
        << "addon = " << PATTERN_MODULE << "\ntimeout = 1m\noff = 1m2s\n";
    ChildProcess daemon(fDir.Path());
    daemon.SetEnv("WAYLAND_DISPLAY", compositor.Socket());
    daemon.SetEnv("DISPLAY", std::nullopt);
    daemon.SetEnv("XDG_RUNTIME_DIR", fDir.Path());
    daemon.SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
    ASSERT_TRUE(daemon.Start(SAVERHOST, { "daemon" }));
    const auto status = [&] {
        return run_child(fDir.Path(), SAVERHOST, { "status" },
            { { "WAYLAND_DISPLAY", compositor.Socket() }, { "XDG_RUNTIME_DIR", fDir.Path() } })
            .out;
    };
    ASSERT_TRUE(WaitFor([&] { return compositor.IdleTimeouts().size() == 1; }));
    // Idle for the timeout: off comes two seconds later.
    compositor.SetIdle(true);
    EXPECT_TRUE(WaitFor([&] { return status().find("state: active\n") != std::string::npos; }));
    EXPECT_TRUE(WaitFor([&] { return compositor.PowerModes() == std::vector<uint32_t> { 0 }; }));
    EXPECT_TRUE(WaitFor([&] { return status().find("screens: off\n") != std::string::npos; }))
        << status();
    compositor.SetIdle(false);
    EXPECT_TRUE(WaitFor([&] { return compositor.PowerModes() == std::vector<uint32_t> { 0, 1 }; }));
    EXPECT_TRUE(WaitFor([&] { return status().find("screens: on\n") != std::string::npos; }))
        << status();
    daemon.Signal(SIGTERM);
    ChildResult result = daemon.Wait(20);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

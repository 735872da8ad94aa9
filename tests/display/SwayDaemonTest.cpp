// `saverhost daemon` on a real sway 1.7, headless, with two outputs, as the README tells a user
// to run it: the saver comes on both outputs once the seat has been idle for the timeout (sway
// tells through org_kde_kwin_idle), a key ends it and the next idle brings it back; the lock
// comes over the saver with no frame of the desktop between them; the outputs go off and come
// back on at a key; and `status` follows all along.
#include "InhibitingWindow.h"
#include "SwayServer.h"
#include "WaylandSaverTest.h"

#include <fstream>

namespace {

// sway's own background where nothing is drawn, before swaybg has painted the desktop's.
constexpr rgb_color kBare = { 63, 63, 63, 255 };
constexpr rgb_color kLock = { 0, 0, 255, 255 };

class SwayDaemonTest : public WaylandSaverTest {
protected:
    void SetUp() override
    {
        REQUIRE_COMPOSITOR(fServer);
        if (std::string(ORREN_KORVE).empty())
            GTEST_SKIP() << "OrrenKorve is not built";
    }

    void TearDown() override
    {
        if (fDaemon && fDaemon->Running()) {
            fDaemon->Signal(SIGTERM);
            ChildResult result = fDaemon->Wait(20);
            EXPECT_EQ(result.exitStatus, 0) << result.err;
        }
    }

    // Writes the settings file, then starts the daemon on this sway.
    void StartDaemon(const std::string& settings)
    {
        std::filesystem::create_directories(fDir.File("config/saverhost"));
        std::ofstream(fDir.File("config/saverhost/saverhost.conf"))
            << "addon = " << ORREN_KORVE << "\n"
            << settings;
        fDaemon = std::make_unique<ChildProcess>(fDir.Path());
        fServer.Prepare(*fDaemon);
        fDaemon->SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
        ASSERT_TRUE(fDaemon->Start(SAVERHOST, { "daemon" }));
        ASSERT_TRUE(WaitFor([&] { return Status().find("state: ") != std::string::npos; }))
            << fDaemon->Wait(1).err;
    }

    // What `saverhost status` prints; empty when it fails.
    std::string Status(const std::string& request = "status")
    {
        ChildResult result = run_child(fDir.Path(), SAVERHOST, { request },
            { { "XDG_RUNTIME_DIR", fServer.RuntimeDir() }, { "WAYLAND_DISPLAY", fServer.Socket() },
                { "DISPLAY", std::nullopt } });
        return result.exitStatus == 0 ? result.out : std::string();
    }

    bool StateIs(const std::string& state)
    {
        return Status().find("state: " + state + "\n") != std::string::npos;
    }

    // Nothing of the desktop on the output, and something lit.
    static bool IsSaver(const Image& shot)
    {
        return !shot.IsEmpty() && count_pixels(shot, SwayServer::kDesktop) == 0
            && count_pixels(shot, kBare) == 0
            && count_pixels(shot, { 0, 0, 0, 255 }) < shot.pixels.size();
    }

    bool Covered(size_t index) { return IsSaver(fServer.Grab(fServer.OutputName(index))); }

    bool Uncovered(size_t index)
    {
        Image shot = fServer.Grab(fServer.OutputName(index));
        return !shot.IsEmpty()
            && count_pixels(shot, SwayServer::kDesktop) + count_pixels(shot, kBare) > 0;
    }

    SwayServer fServer { { "640x480", "480x360" } };
    std::unique_ptr<ChildProcess> fDaemon;
};

TEST_F(SwayDaemonTest, TheSaverCoversEveryOutputWhenIdleAKeyEndsItAndTheNextIdleBringsItBack)
{
    StartDaemon("timeout = 2s\n");
    EXPECT_NE(Status().find("idle source: org_kde_kwin_idle\n"), std::string::npos) << Status();
    EXPECT_TRUE(WaitFor([&] { return Covered(0) && Covered(1); }));
    EXPECT_TRUE(StateIs("active")) << Status();
    ASSERT_TRUE(fServer.PressKey());
    EXPECT_TRUE(WaitFor([&] { return Uncovered(0) && Uncovered(1); }));
    EXPECT_TRUE(WaitFor([&] { return StateIs("waiting"); })) << Status();
    EXPECT_TRUE(WaitFor([&] { return Covered(0) && Covered(1); }));
    EXPECT_TRUE(fDaemon->Running());
}

TEST_F(SwayDaemonTest, ActivateAndDeactivateAndASecondDaemonIsRefused)
{
    StartDaemon("timeout = 1h\n");
    EXPECT_TRUE(StateIs("waiting")) << Status();
    EXPECT_EQ(Status("activate"), "");
    EXPECT_TRUE(WaitFor([&] { return Covered(0) && Covered(1); }));
    EXPECT_TRUE(StateIs("active")) << Status();

    ChildProcess second(fDir.Path());
    fServer.Prepare(second);
    second.SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
    ASSERT_TRUE(second.Start(SAVERHOST, { "daemon" }));
    ChildResult refused = second.Wait(20);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(
        refused.err, "saverhost: already running (pid " + std::to_string(fDaemon->Pid()) + ")\n");

    EXPECT_EQ(Status("deactivate"), "");
    EXPECT_TRUE(WaitFor([&] { return Uncovered(0) && Uncovered(1); }));
    EXPECT_TRUE(StateIs("waiting")) << Status();
}

// The lock comes up under the saver, and only once the locker says it is up does the saver go:
// every sample of the hand-over, 50 ms apart, is the saver's or the lock's.
TEST_F(SwayDaemonTest, TheLockTakesOverFromTheSaverWithNoFrameOfTheDesktop)
{
    if (!program_in_path("swaylock"))
        GTEST_SKIP() << "swaylock is not installed";
    StartDaemon("timeout = 1s\nlock = 3s\nlock-command = swaylock -f -c 0000ff\n");
    ASSERT_TRUE(WaitFor([&] { return Covered(0) && Covered(1); }));
    int samples = 0;
    bool locked = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (!locked && Clock::now() < deadline) {
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(50);
        locked = true;
        for (size_t output = 0; output < 2; output++) {
            Image shot = fServer.Grab(fServer.OutputName(output));
            ASSERT_FALSE(shot.IsEmpty());
            const size_t lock = count_pixels(shot, kLock);
            ASSERT_TRUE(lock == shot.pixels.size() || IsSaver(shot))
                << "sample " << samples << " of output " << output << " shows the desktop";
            locked = locked && lock == shot.pixels.size();
        }
        samples++;
        std::this_thread::sleep_until(next);
    }
    EXPECT_TRUE(locked);
    EXPECT_GT(samples, 5);
    // The seat is still idle, under the lock.
    EXPECT_TRUE(WaitFor([&] { return StateIs("idle"); })) << Status();
}

// A window that holds an idle inhibitor keeps the seat from going idle, so the saver never
// comes; once it closes, the saver does.
TEST_F(SwayDaemonTest, AWindowHoldingAnIdleInhibitorKeepsTheSaverOff)
{
    auto window = std::make_unique<InhibitingWindow>(fServer.RuntimeDir() + "/" + fServer.Socket());
    ASSERT_EQ(window->Error(), "");
    ASSERT_TRUE(WaitFor([&] { return fServer.CountWindows("inhibiting-window") == 1; }));
    StartDaemon("timeout = 1s\n");
    // Five timeouts, and more on a slow machine: the saver never came.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until) {
        ASSERT_TRUE(window->Dispatch());
        ASSERT_TRUE(StateIs("waiting")) << Status();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    window.reset();
    EXPECT_TRUE(WaitFor([&] { return Covered(0) && Covered(1); }));
}

} // namespace

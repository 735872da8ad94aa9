// saverhost under the X11 screen-saver daemons, each test on an Xvfb server of its own, with the
// README's recipes exactly: xscreensaver-style -root (the window XSCREENSAVER_WINDOW names, else
// the root window), xsecurelock running `orrenkorve`, and a real xscreensaver running the
// README's programs line as an unprivileged user. Each run must put a picture on the screen and,
// ended by its daemon, write the settings.
#include "ChildProcess.h"
#include "PngReader.h"
#include "SanitizerOptions.h"
#include "StopSignalEnd.h"
#include "TempFolder.h"
#include "TestDeadline.h"
#include "TestUser.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSettleTimeout = test_deadline::kPicture;
// For a run that was told to end (or ends by itself) to be over.
constexpr double kEndSeconds = test_deadline::kProgramSeconds;

// The README's line for the programs: list of ~/.xscreensaver.
constexpr const char* kXscreensaverLine = "\"OrrenKorve\"  orrenkorve --root  \\n\\\n";

// The processes whose add-on is saving, of those run with `home` as their HOME (other tests, and
// other people's, run savers too): those with a thread "SaverTick", which the add-on starts once
// its window is open.
std::vector<pid_t> saving_processes(const std::string& home)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream environ(process.path() / "environ", std::ios::binary);
        std::string environment((std::istreambuf_iterator<char>(environ)), {});
        if (("\0" + environment).find(std::string("\0HOME=", 6) + home + '\0') == std::string::npos)
            continue;
        std::error_code gone;
        for (const auto& task :
            std::filesystem::directory_iterator(process.path() / "task", gone)) {
            std::string comm;
            std::getline(std::ifstream(task.path() / "comm"), comm);
            if (comm == "SaverTick") {
                found.push_back(pid_t(std::stoi(name)));
                break;
            }
        }
    }
    return found;
}

std::string hex(uint64 id)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class DaemonTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!program_in_path("import"))
            GTEST_SKIP() << "import (ImageMagick) is not installed";
        if (std::string(ORREN_KORVE).empty())
            GTEST_SKIP() << "OrrenKorve.so is not built";
        fServer = std::make_unique<XvfbServer>(
            std::vector<std::string> { "-screen", "0", ScreenGeometry() });
        ASSERT_FALSE(fServer->Name().empty()) << fServer->Error();
        fClient = std::make_unique<XClient>(fServer->Name());
        ASSERT_TRUE(fClient->IsOpen());
    }

    virtual std::string ScreenGeometry() const { return "640x480x24"; }

    // The environment of every program the test starts: this test's display only, and settings
    // in the test's folder.
    void Prepare(ChildProcess& child, const std::string& home)
    {
        child.SetEnv("DISPLAY", fServer->Name());
        child.SetEnv("WAYLAND_DISPLAY", std::nullopt);
        child.SetEnv("XSCREENSAVER_WINDOW", std::nullopt);
        child.SetEnv("HOME", home);
        child.SetEnv("XDG_CONFIG_HOME", home + "/config");
        set_sanitizer_options(child);
    }

    // A home of the test's own, for settings and daemons' files.
    std::string Home()
    {
        const std::string home = fDir.File("home");
        std::filesystem::create_directories(home);
        return home;
    }

    // xsecurelock locking this test's display, with OrrenKorve as its saver.
    bool StartXsecurelock(ChildProcess& lock, const std::string& home)
    {
        Prepare(lock, home);
        lock.SetEnv("XSECURELOCK_SAVER", ORRENKORVE_PROGRAM);
        return lock.Start("xsecurelock", {});
    }

    // `saverhost` on the PATH, as the recipes expect: `folder` first.
    static std::string PathWith(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        return folder + ":" + (path ? path : "/usr/bin:/bin");
    }

    std::string Settings(const std::string& home) const
    {
        return home + "/config/saverhost/OrrenKorve.so.settings";
    }

    ChildResult Tool(const std::string& program, const std::vector<std::string>& args)
    {
        return run_child(fDir.Path(), program, args, { { "DISPLAY", fServer->Name() } }, 10);
    }

    struct Grab {
        int32 width = 0;
        int32 height = 0;
        std::vector<rgb_color> pixels;

        rgb_color At(int32 x, int32 y) const
        {
            return pixels[size_t(y) * size_t(width) + size_t(x)];
        }
    };

    // A grab of `window` ("root" for the screen); empty when it cannot be had.
    Grab Take(const std::string& window)
    {
        Grab grab;
        std::string path = fDir.File("grab.png");
        std::filesystem::remove(path);
        if (Tool("import", { "-window", window, "png:" + path }).exitStatus != 0
            || read_png(path.c_str(), &grab.pixels, &grab.width, &grab.height) != B_OK)
            return Grab {};
        return grab;
    }

    static bool IsLit(rgb_color p) { return p.red > 16 || p.green > 16 || p.blue > 16; }

    // The share of pixels that are not black in a grab of `window`.
    double Lit(const std::string& window)
    {
        Grab grab = Take(window);
        if (grab.pixels.empty())
            return -1;
        size_t lit = 0;
        for (const rgb_color& p : grab.pixels)
            lit += IsLit(p);
        return double(lit) / double(grab.pixels.size());
    }

    // Grabs until a picture shows (a tenth of the pixels lit): the add-on's Julia sets are
    // mostly red and yellow, the daemons' windows and an idle Xvfb black.
    bool WaitForPicture(const std::string& window)
    {
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline) {
            if (Lit(window) > 0.1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static bool WaitForFile(const std::string& path)
    {
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline) {
            if (std::filesystem::exists(path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TempFolder fDir;
    std::unique_ptr<XvfbServer> fServer;
    std::unique_ptr<XClient> fClient;
};

} // namespace

TEST_F(DaemonTest, RootDrawsIntoTheWindowXscreensaverWindowNamesElseTheRootWindow)
{
    const struct {
        const char* name;
        const char* program;
        std::vector<std::string> options;
        bool giveWindow;
        // The window's id follows the options, as xscreensaver-settings' preview adds it.
        bool idToo;
    } cases[] = {
        { "-root, no XSCREENSAVER_WINDOW", SAVERHOST, { "save", "-root" }, false, false },
        { "--root with XSCREENSAVER_WINDOW", SAVERHOST, { "save", "--root" }, true, false },
        { "the settings dialog's preview", ORRENKORVE_PROGRAM, { "--root" }, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string home = fDir.File(std::to_string(&c - cases));
        uint64 window = c.giveWindow ? fClient->CreateWindow(320, 200) : 0;
        std::string snapshot = home + "/snapshot.png";
        ChildProcess saver(fDir.Path());
        Prepare(saver, home);
        if (c.giveWindow)
            saver.SetEnv("XSCREENSAVER_WINDOW", std::to_string(window));
        std::vector<std::string> args = c.options;
        if (c.idToo)
            args.insert(args.end(), { "--window-id", hex(window) });
        args.insert(args.end(), { "--snapshot", snapshot });
        ASSERT_TRUE(saver.Start(c.program, args));

        EXPECT_TRUE(WaitForPicture(c.giveWindow ? hex(window) : "root")) << saver.Wait(0).err;
        // Input is the daemon's business.
        Tool("xdotool", { "mousemove", "100", "100", "click", "1" });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(saver.Running());

        saver.Signal(SIGTERM);
        ChildResult result = saver.Wait(kEndSeconds);
        EXPECT_TRUE(ended_cleanly_on(result, SIGTERM));
        EXPECT_TRUE(std::filesystem::exists(Settings(home)));
        // The framebuffer had the size of the window drawn into.
        std::vector<rgb_color> pixels;
        int32 width = 0, height = 0;
        ASSERT_EQ(read_png(snapshot.c_str(), &pixels, &width, &height), B_OK);
        EXPECT_EQ(width, c.giveWindow ? 320 : 640);
        EXPECT_EQ(height, c.giveWindow ? 200 : 480);
        if (c.giveWindow)
            fClient->DestroyWindow(window);
    }
}

// xsecurelock runs XSECURELOCK_SAVER on each monitor, in a window of its own named by
// XSCREENSAVER_WINDOW, with -root; ending the lock sends it SIGTERM.
TEST_F(DaemonTest, XsecurelockRunsOrrenKorve)
{
    if (!program_in_path("xsecurelock"))
        GTEST_SKIP() << "xsecurelock is not installed";
    const std::string home = Home();
    ChildProcess lock(fDir.Path());
    ASSERT_TRUE(StartXsecurelock(lock, home));

    EXPECT_TRUE(WaitForPicture("root")) << "nothing drawn under the lock";
    ASSERT_TRUE(lock.Running()) << lock.Wait(0).err;
    lock.Signal(SIGTERM);
    ChildResult result = lock.Wait(kEndSeconds);
    EXPECT_FALSE(result.timedOut);
    // The saver is ended after the lock: its settings follow shortly.
    EXPECT_TRUE(WaitForFile(Settings(home))) << result.err;
    EXPECT_EQ(result.err.find("saverhost:"), std::string::npos) << result.err;
}

// xscreensaver refuses to run display modes as root, so it runs as a user of its own, with the
// programs copied where that user can read them.
TEST_F(DaemonTest, XscreensaverRunsTheReadmeLine)
{
    if (!program_in_path("xscreensaver") || !program_in_path("xscreensaver-command"))
        GTEST_SKIP() << "xscreensaver is not installed";
    // It will not run display modes as root: a user of its own.
    std::string why;
    const std::optional<TestUser::Ids> user = TestUser::Get(&why);
    if (!user)
        GTEST_SKIP() << "xscreensaver needs a user other than root: " << why;
    const uid_t uid = user->uid;
    const gid_t gid = user->gid;

    // Readable by that user: the test's folder, and a home in it with saverhost beside its
    // platform library and the add-on it runs by default.
    chmod(fDir.Path().c_str(), 0755);
    std::string home = fDir.File("home");
    std::string bin = home + "/bin";
    std::filesystem::create_directories(bin);
    for (const char* file : { ORRENKORVE_PROGRAM, SAVERHOST, PLATFORM_LIBRARY, ORREN_KORVE })
        std::filesystem::copy(file, bin, std::filesystem::copy_options::overwrite_existing);
    write_text(home + "/.xscreensaver",
        std::string("mode:\t\tone\n"
                    "selected:\t0\n"
                    "lock:\t\tFalse\n"
                    "fade:\t\tFalse\n"
                    "unfade:\t\tFalse\n"
                    "splash:\t\tFalse\n"
                    "timeout:\t1:00:00\n"
                    "programs:\t\t\t\t\t\t\t\t      \\\n  ")
            + kXscreensaverLine + "\n");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    ASSERT_EQ(chown(home.c_str(), uid, gid), 0);

    auto as_user = [&](ChildProcess& child) {
        Prepare(child, home);
        child.SetEnv("PATH", PathWith(bin));
        child.RunAs(uid, gid);
    };
    auto command = [&](const std::string& what) {
        ChildProcess child(fDir.Path());
        as_user(child);
        child.Start("xscreensaver-command", { what });
        return child.Wait(kEndSeconds);
    };

    ChildProcess daemon(fDir.Path());
    as_user(daemon);
    ASSERT_TRUE(daemon.Start("xscreensaver", { "--no-splash", "--verbose" }));
    // The command fails until the daemon is up.
    bool activated = false;
    for (Clock::time_point deadline = Clock::now() + kSettleTimeout;
         !activated && Clock::now() < deadline && daemon.Running();) {
        activated = command("-activate").exitStatus == 0;
        if (!activated)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(activated) << daemon.Wait(0).err;

    EXPECT_TRUE(WaitForPicture("root")) << "nothing drawn by the saver";
    const std::vector<pid_t> first = saving_processes(home);
    ASSERT_EQ(first.size(), 1u);
    // The next saver: the daemon ends this one with SIGTERM (and logs how it ended), then starts
    // another, which is let open its window before the daemon ends that one too.
    EXPECT_EQ(command("-cycle").exitStatus, 0);
    EXPECT_TRUE(WaitForFile(Settings(home))) << "the saver was not ended cleanly";
    std::filesystem::remove(Settings(home));
    bool next = false;
    for (Clock::time_point deadline = Clock::now() + kSettleTimeout;
         !next && Clock::now() < deadline;) {
        std::vector<pid_t> now = saving_processes(home);
        // And the first one reaped: the daemon logs how it ended only then.
        next = now.size() == 1 && now[0] != first[0]
            && !std::filesystem::exists("/proc/" + std::to_string(first[0]));
        if (!next)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(next) << "no next saver";
    EXPECT_EQ(command("-deactivate").exitStatus, 0);
    EXPECT_TRUE(WaitForFile(Settings(home))) << "the next saver was not ended cleanly";
    EXPECT_EQ(command("-exit").exitStatus, 0);
    ChildResult result = daemon.Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("forked \"orrenkorve --root\""), std::string::npos) << result.err;
    // Its SIGTERM ended the saver as it ends its own: by that signal, which it logs as normal.
    EXPECT_EQ(result.err.find("abnormally"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("exited normally with SIGTERM"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("saverhost:"), std::string::npos) << result.err;
}

namespace {

// Two monitors side by side, of one size, on one Xvfb screen: RandR 1.5 monitors, as
// `xrandr --setmonitor` makes them.
class TwoMonitorDaemonTest : public DaemonTest {
protected:
    static constexpr int32 kMonitorWidth = 640;

    std::string ScreenGeometry() const override { return "1280x480x24"; }

    void SetUp() override
    {
        if (!program_in_path("xrandr"))
            GTEST_SKIP() << "xrandr is not installed";
        DaemonTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The first takes the screen's output, so that it replaces the whole-screen monitor.
        ASSERT_EQ(
            Tool("xrandr", { "--setmonitor", "left", "640/169x480/127+0+0", "screen" }).exitStatus,
            0);
        ASSERT_EQ(
            Tool("xrandr", { "--setmonitor", "right", "640/169x480/127+640+0", "none" }).exitStatus,
            0);
        ChildResult list = Tool("xrandr", { "--listmonitors" });
        ASSERT_NE(list.out.find("Monitors: 2"), std::string::npos) << list.out;
    }

    // Whether every one of the first `columns` columns of both monitors has a lit pixel: the
    // sweep has crossed them on both.
    static bool SweptOnBoth(const Grab& screen, int32 columns)
    {
        for (int32 monitor = 0; monitor < 2; monitor++) {
            for (int32 x = 0; x < columns; x++) {
                bool lit = false;
                for (int32 y = 0; y < screen.height && !lit; y++)
                    lit = IsLit(screen.At(monitor * kMonitorWidth + x, y));
                if (!lit)
                    return false;
            }
        }
        return true;
    }
};

} // namespace

// xsecurelock starts a saver on each monitor, in the same second, each in a window over its
// monitor and none told which it is: each shows a picture of its own (told apart by the monitor
// its window lies on), where seeding from the same second gave both the same.
TEST_F(TwoMonitorDaemonTest, XsecurelockShowsAPictureOfItsOwnOnEachMonitor)
{
    if (!program_in_path("xsecurelock"))
        GTEST_SKIP() << "xsecurelock is not installed";
    const std::string home = Home();
    ChildProcess lock(fDir.Path());
    ASSERT_TRUE(StartXsecurelock(lock, home));

    // The first quarter of each picture: painted in a second and a half at the pace.
    constexpr int32 kColumns = kMonitorWidth / 4;
    Grab screen;
    Clock::time_point deadline = Clock::now() + kSettleTimeout;
    while (Clock::now() < deadline) {
        screen = Take("root");
        if (screen.width == 2 * kMonitorWidth && SweptOnBoth(screen, kColumns))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(screen.width == 2 * kMonitorWidth && SweptOnBoth(screen, kColumns))
        << "no picture on both monitors";
    size_t differing = 0;
    for (int32 y = 0; y < screen.height; y++) {
        for (int32 x = 0; x < kColumns; x++) {
            const rgb_color a = screen.At(x, y), b = screen.At(kMonitorWidth + x, y);
            differing += a.red != b.red || a.green != b.green || a.blue != b.blue;
        }
    }
    // The same picture, swept a few columns apart, differs in hardly any; two pictures in most.
    const double share = double(differing) / double(kColumns * screen.height);
    RecordProperty("differing_percent", int(share * 100 + 0.5));
    EXPECT_GT(share, 0.2) << "both monitors show the same picture (" << int(share * 100 + 0.5)
                          << "% of the pixels differ)";

    ASSERT_TRUE(lock.Running()) << lock.Wait(0).err;
    lock.Signal(SIGTERM);
    ChildResult result = lock.Wait(kEndSeconds);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(WaitForFile(Settings(home))) << result.err;
}

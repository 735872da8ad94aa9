// Monitors on X11: --monitor N, a window placed within a monitor, and --all-monitors with a saver
// on each.
#include "X11DisplayTest.h"

namespace {

struct Geometry {
    int32 x, y, width, height;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Two monitors on one X server: one Xvfb screen split in two by RandR 1.5 monitors, as
// `xrandr --setmonitor` makes them (one output, two monitors: saverhost counts monitors).
class MonitorTest : public X11DisplayTest {
protected:
    static constexpr Geometry kMonitors[2] = { { 0, 0, 800, 600 }, { 800, 0, 640, 480 } };

    std::string ScreenGeometry() const override { return "1440x600x24"; }

    void SetUp() override
    {
        if (!program_in_path("xrandr"))
            GTEST_SKIP() << "xrandr is not installed";
        X11DisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The first takes the screen's output, so that it replaces the whole-screen monitor.
        ASSERT_EQ(
            Tool("xrandr", { "--setmonitor", "left", "800/211x600/158+0+0", "screen" }).exitStatus,
            0);
        ASSERT_EQ(
            Tool("xrandr", { "--setmonitor", "right", "640/169x480/127+800+0", "none" }).exitStatus,
            0);
        ChildResult list = Tool("xrandr", { "--listmonitors" });
        ASSERT_NE(list.out.find("Monitors: 2"), std::string::npos) << list.out;
    }

    Geometry WindowGeometry(uint64 window)
    {
        ChildResult shell
            = Tool("xdotool", { "getwindowgeometry", "--shell", std::to_string(window) });
        Geometry g {};
        std::istringstream lines(shell.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::string::size_type equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            std::string key = line.substr(0, equals);
            int32 value = std::atoi(line.substr(equals + 1).c_str());
            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.width = value;
            else if (key == "HEIGHT")
                g.height = value;
        }
        return g;
    }

    // saverhost's visible windows, by name, once there are `count`; sorted left to right.
    std::vector<uint64> FindWindows(size_t count)
    {
        std::vector<uint64> windows;
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline) {
            ChildResult found
                = Tool("xdotool", { "search", "--onlyvisible", "--name", "PatternModule" });
            windows.clear();
            // A window that goes while xdotool looks at it fails the search (BadWindow) with
            // nothing found, which says nothing: look again.
            if (!found.err.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            std::istringstream lines(found.out);
            std::string line;
            while (std::getline(lines, line)) {
                if (!line.empty())
                    windows.push_back(std::stoull(line));
            }
            if (windows.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::sort(windows.begin(), windows.end(),
            [this](uint64 a, uint64 b) { return WindowGeometry(a).x < WindowGeometry(b).x; });
        return windows;
    }

    std::string ProcessEnvironment(uint64 window)
    {
        ChildResult pid = Tool("xdotool", { "getwindowpid", std::to_string(window) });
        std::ifstream in("/proc/" + std::to_string(std::atoi(pid.out.c_str())) + "/environ");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(MonitorTest, MonitorNCoversThatMonitor)
{
    for (int index : { 0, 1 }) {
        SCOPED_TRACE("monitor " + std::to_string(index));
        const Geometry& monitor = kMonitors[index];
        std::unique_ptr<ChildProcess> saver = Start("save", { "--monitor", std::to_string(index) });
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u) << saver->Wait(1).err;
        Image expected = expected_pattern(monitor.width, monitor.height);
        Image shot = WaitForPicture(window, expected);
        EXPECT_EQ(WindowGeometry(window), monitor);
        EXPECT_EQ(first_difference(shot, expected), std::nullopt);
        Terminate(*saver);
        EXPECT_EQ(first_difference(ReadSnapshot(), expected), std::nullopt);
    }
}

// -geometry as X programs take it, on a screen of 1440x600 with no window manager to move the
// window: a plus offset from the top left, a minus one from the bottom right edge to the window's.
TEST_F(MonitorTest, GeometryPlacesAndSizesItsOwnWindow)
{
    const struct {
        const char* geometry;
        Geometry expected;
    } cases[] = {
        { "320x240+50+60", { 50, 60, 320, 240 } },
        { "320x240-10-20", { 1440 - 10 - 320, 600 - 20 - 240, 320, 240 } },
        { "200x100+0-0", { 0, 600 - 100, 200, 100 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry);
        std::unique_ptr<ChildProcess> saver = Start("save", { "-geometry", c.geometry });
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u) << saver->Wait(1).err;
        Image expected = expected_pattern(c.expected.width, c.expected.height);
        EXPECT_EQ(first_difference(WaitForPicture(window, expected), expected), std::nullopt);
        EXPECT_EQ(WindowGeometry(window), c.expected);
        Terminate(*saver);
    }
}

// A saver told its monitor's place covers that place without asking RandR (the place told here
// is not where RandR has monitor 1); one told another monitor's, or a place that does not read,
// says so in a line and covers the monitor RandR lists.
TEST_F(MonitorTest, ASaverToldItsMonitorsPlaceCoversIt)
{
    const struct {
        const char* told;
        Geometry expected;
        const char* said;
    } cases[] = {
        { "1:right:300x200+50+60", { 50, 60, 300, 200 }, "" },
        { "0:left:300x200+50+60", kMonitors[1], "is not the monitor --monitor asks for" },
        { "1:right:300x200+50", kMonitors[1], "is not INDEX:NAME:WxH+X+Y" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        fEnvironment = { { "SAVERHOST_MONITOR", c.told } };
        std::unique_ptr<ChildProcess> saver = Start("save", { "--monitor", "1" });
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u) << saver->Wait(1).err;
        Image expected = expected_pattern(c.expected.width, c.expected.height);
        EXPECT_EQ(first_difference(WaitForPicture(window, expected), expected), std::nullopt);
        EXPECT_EQ(WindowGeometry(window), c.expected);
        saver->Signal(SIGTERM);
        ChildResult result = saver->Wait(kEndSeconds);
        EXPECT_TRUE(ended_cleanly_on(result, SIGTERM));
        if (*c.said == '\0') {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        }
    }
}

TEST_F(MonitorTest, AMonitorThatIsNotThereIsAnError)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--monitor", "2" });
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("no monitor 2"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Settings()));
}

// One saver a monitor, each with a picture of its own; whatever ends one ends them all, and the
// first monitor's saver alone writes the settings.
TEST_F(MonitorTest, AllMonitorsRunsASaverOnEachAndEndsThemTogether)
{
    const struct {
        const char* name;
        // Where the pointer rests; then the test's input, if any (else SIGTERM to saverhost).
        std::pair<int32, int32> pointer;
        std::vector<std::string> input;
    } cases[] = {
        { "SIGTERM to saverhost", { 1100, 300 }, {} },
        { "a pointer move on the second monitor", { 1100, 300 },
            { "mousemove_relative", "--", "40", "30" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Settings());
        Tool("xdotool",
            { "mousemove", std::to_string(c.pointer.first), std::to_string(c.pointer.second) });
        std::unique_ptr<ChildProcess> saver = Start("save", { "--all-monitors" });
        std::vector<uint64> windows = FindWindows(2);
        ASSERT_EQ(windows.size(), 2u) << saver->Wait(1).err;
        for (size_t i = 0; i < 2; i++) {
            const Geometry& monitor = kMonitors[i];
            Image expected = expected_pattern(monitor.width, monitor.height);
            EXPECT_EQ(WindowGeometry(windows[i]), monitor);
            EXPECT_EQ(
                first_difference(WaitForPicture(windows[i], expected), expected), std::nullopt);
        }
        EXPECT_EQ(ProcessEnvironment(windows[0]).find("SAVERHOST_READ_ONLY_SETTINGS=1"),
            std::string::npos);
        EXPECT_NE(ProcessEnvironment(windows[1]).find("SAVERHOST_READ_ONLY_SETTINGS=1"),
            std::string::npos);
        // Each seeds its pictures apart from the others.
        for (size_t i = 0; i < 2; i++) {
            std::string index = std::string("SAVERHOST_SAVER_INDEX=") + std::to_string(i);
            EXPECT_NE(ProcessEnvironment(windows[i]).find(index + '\0'), std::string::npos);
        }
        ASSERT_TRUE(saver->Running());

        if (c.input.empty())
            saver->Signal(SIGTERM);
        else
            Tool("xdotool", c.input);
        // The savers end cleanly, each by the SIGTERM saverhost passes on; saverhost itself by
        // the one it was sent, or with 0 after the input.
        ChildResult result = saver->Wait(kEndSeconds);
        EXPECT_TRUE(ended_cleanly_on(result, c.input.empty() ? SIGTERM : 0));
        EXPECT_TRUE(FindWindows(0).empty()) << "every saver ended";
        EXPECT_TRUE(std::filesystem::exists(Settings()));
        // Each saver's snapshot is a file of its own.
        for (size_t i = 0; i < 2; i++) {
            Image snapshot = Image::Read(fDir.File("snapshot-" + std::to_string(i) + ".png"));
            EXPECT_EQ(first_difference(
                          snapshot, expected_pattern(kMonitors[i].width, kMonitors[i].height)),
                std::nullopt);
        }
    }
}

// Killed, saverhost cannot pass anything on; its savers end all the same, cleanly.
TEST_F(MonitorTest, TheSaversEndWhenTheirParentIsKilled)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--all-monitors" });
    ASSERT_EQ(FindWindows(2).size(), 2u) << saver->Wait(1).err;
    saver->Signal(SIGKILL);
    saver->Wait(kEndSeconds);
    Clock::time_point deadline = Clock::now() + kSettleTimeout;
    while (Clock::now() < deadline && !FindWindows(0).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(FindWindows(0).empty()) << "a saver outlived saverhost";
    // The first monitor's saver ended as on SIGTERM: it wrote the settings (after its window
    // went, so wait for the file a little).
    while (Clock::now() < deadline && !std::filesystem::exists(Settings()))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

// Read-only for one saver, and for the savers of every monitor, the first's included.
TEST_F(MonitorTest, AReadOnlySaverLeavesTheSettingsAlone)
{
    fEnvironment.push_back({ "SAVERHOST_READ_ONLY_SETTINGS", "1" });
    const struct {
        std::vector<std::string> place;
        size_t windows;
    } cases[] = {
        { { "--monitor", "1" }, 1 },
        { { "--all-monitors" }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place[0]);
        std::unique_ptr<ChildProcess> saver = Start("save", c.place);
        ASSERT_EQ(FindWindows(c.windows).size(), c.windows) << saver->Wait(1).err;
        Terminate(*saver);
        EXPECT_TRUE(FindWindows(0).empty()) << "every saver ended";
        EXPECT_FALSE(std::filesystem::exists(Settings()));
    }
}

// Each saver's --stats line says which monitor it covered: only the sizes would tell them apart.
TEST_F(MonitorTest, EachSaversStatsLineNamesItsMonitor)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--all-monitors", "--stats" });
    ASSERT_EQ(FindWindows(2).size(), 2u) << saver->Wait(1).err;
    saver->Signal(SIGTERM);
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_TRUE(ended_cleanly_on(result, SIGTERM));
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << result.out;
    const char* names[] = { "left", "right" };
    for (int i = 0; i < 2; i++) {
        const std::string size = "\"width\":" + std::to_string(kMonitors[i].width)
            + ",\"height\":" + std::to_string(kMonitors[i].height) + ",";
        const std::string monitor
            = ",\"monitor\":{\"index\":" + std::to_string(i) + ",\"name\":\"" + names[i] + "\"}}";
        std::string::size_type line = result.out.find(monitor);
        ASSERT_NE(line, std::string::npos) << monitor << " in " << result.out;
        std::string::size_type start = result.out.rfind('\n', line);
        start = start == std::string::npos ? 0 : start;
        EXPECT_NE(result.out.substr(start, line - start).find(size), std::string::npos)
            << result.out;
    }
}

// A monitor unplugged while the savers run ends its own saver and leaves the other be; plugged in
// again, it gets a new one, with no timer: RandR's monitors, as `xrandr --delmonitor` and
// `--setmonitor` change them, wake the parent.
TEST_F(MonitorTest, AMonitorUnpluggedAndPluggedInAgainEndsAndStartsItsOwnSaver)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--all-monitors" });
    ASSERT_EQ(FindWindows(2).size(), 2u) << saver->Wait(1).err;
    auto windows_settle_at = [this](size_t count) {
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        std::vector<uint64> windows = FindWindows(0);
        while (windows.size() != count && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            windows = FindWindows(0);
        }
        return windows;
    };

    ASSERT_EQ(Tool("xrandr", { "--delmonitor", "right" }).exitStatus, 0);
    std::vector<uint64> windows = windows_settle_at(1);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(WindowGeometry(windows[0]), kMonitors[0]);
    ASSERT_TRUE(saver->Running()) << saver->Wait(1).err;

    ASSERT_EQ(
        Tool("xrandr", { "--setmonitor", "right", "640/169x480/127+800+0", "none" }).exitStatus, 0);
    windows = windows_settle_at(2);
    ASSERT_EQ(windows.size(), 2u) << saver->Wait(1).err;
    for (size_t i = 0; i < 2; i++)
        EXPECT_EQ(WindowGeometry(windows[i]), kMonitors[i]);

    saver->Signal(SIGTERM);
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_TRUE(ended_cleanly_on(result, SIGTERM)) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(FindWindows(0).empty()) << "every saver ended";
}

// A saver that dies ends the others, and saverhost says which one ended and how. (SIGKILL, as the
// kernel's OOM killer sends it: a sanitizer's run-time would catch a SIGSEGV and exit instead.)
TEST_F(MonitorTest, ASaverThatDiesIsNamed)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--all-monitors" });
    std::vector<uint64> windows = FindWindows(2);
    ASSERT_EQ(windows.size(), 2u) << saver->Wait(1).err;
    ChildResult pid = Tool("xdotool", { "getwindowpid", std::to_string(windows[1]) });
    ASSERT_GT(std::atoi(pid.out.c_str()), 0) << pid.err;
    ASSERT_EQ(kill(std::atoi(pid.out.c_str()), SIGKILL), 0);
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(
        result.err, "saverhost: the saver on monitor right ended by signal SIGKILL (Killed)\n");
    EXPECT_TRUE(FindWindows(0).empty()) << "every saver ended";
}

} // namespace

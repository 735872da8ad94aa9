// saverhost's on-screen backend in real X windows, each test on an Xvfb server of its own: what
// reaches the screen is what the add-on drew (a screenshot of the X window against the
// framebuffer's --snapshot), input ends a save run, windows close and resize, and saverhost draws
// into a window someone else made.
#include "ChildProcess.h"
#include "TestDir.h"
#include "XClient.h"
#include "XvfbServer.h"
#include "interface/PngReader.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSettleTimeout = std::chrono::seconds(8);

struct Image {
    int32 width = 0;
    int32 height = 0;
    std::vector<rgb_color> pixels;

    bool IsEmpty() const { return width == 0 || height == 0; }
    rgb_color At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

bool same_rgb(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string describe(rgb_color c)
{
    std::ostringstream text;
    text << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
    return text.str();
}

// The first pixel where the two differ outside `ignore` (x0, y0, x1, y1 exclusive), or nullopt.
std::optional<std::string> first_difference(
    const Image& a, const Image& b, std::array<int32, 4> ignore = { 0, 0, 0, 0 })
{
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and "
            + std::to_string(b.width) + "x" + std::to_string(b.height);
    for (int32 y = 0; y < a.height; y++) {
        for (int32 x = 0; x < a.width; x++) {
            if (x >= ignore[0] && x < ignore[2] && y >= ignore[1] && y < ignore[3])
                continue;
            if (!same_rgb(a.At(x, y), b.At(x, y)))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y)
                    + "): " + describe(a.At(x, y)) + " and " + describe(b.At(x, y));
        }
    }
    return std::nullopt;
}

// PatternModule's picture: a white frame around red, green, blue and teal quadrants.
const rgb_color kWhite = { 255, 255, 255, 255 };
const rgb_color kQuadrants[4]
    = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 20, 90, 130, 255 } };

Image expected_pattern(int32 width, int32 height)
{
    Image image { width, height, std::vector<rgb_color>(size_t(width) * size_t(height)) };
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            rgb_color c = kWhite;
            if (x > 0 && y > 0 && x < width - 1 && y < height - 1)
                c = kQuadrants[(x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0)];
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
    return image;
}

class SdlDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : { "xdotool", "import" }) {
            if (!program_in_path(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        if (std::string(PATTERN_MODULE).empty())
            GTEST_SKIP() << "the framework's test add-on is not built";
        StartServer({ "-screen", "0", ScreenGeometry() });
    }

    virtual std::string ScreenGeometry() const { return "1024x768x24"; }

    void StartServer(std::vector<std::string> arguments)
    {
        fServer = std::make_unique<XvfbServer>(std::move(arguments));
        ASSERT_FALSE(fServer->Name().empty()) << fServer->Error();
        fClient = std::make_unique<XClient>(fServer->Name());
        ASSERT_TRUE(fClient->IsOpen());
    }

    std::string Settings() const { return fDir.File("settings"); }
    std::string Snapshot() const { return fDir.File("snapshot.png"); }

    // saverhost <command> [args] PatternModule.so, on this test's display only.
    std::unique_ptr<ChildProcess> Start(const std::string& command, std::vector<std::string> args,
        std::optional<std::string> screensaverWindow = std::nullopt)
    {
        auto child = std::make_unique<ChildProcess>(fDir.Path());
        child->SetEnv("DISPLAY", fServer->Name());
        child->SetEnv("WAYLAND_DISPLAY", std::nullopt);
        child->SetEnv("XSCREENSAVER_WINDOW", screensaverWindow);
        child->SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
        // In sanitizer builds: the system libraries behind SDL (D-Bus, Mesa and its LLVM) keep
        // memory until exit by design, and the sanitizer cannot unwind through them to tell it
        // from ours. saverhost's own leaks are looked for in the headless tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        child->SetEnv("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
        // Mesa's software GL is not instrumented for ThreadSanitizer either (see tsan.supp).
        const char* tsan = std::getenv("TSAN_OPTIONS");
        child->SetEnv(
            "TSAN_OPTIONS", std::string(tsan ? tsan : "") + ":suppressions=" + TSAN_SUPPRESSIONS);
        std::vector<std::string> all { command, "--settings", Settings(), "--snapshot",
            Snapshot() };
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(fModule);
        EXPECT_TRUE(child->Start(SAVERHOST, all));
        return child;
    }

    ChildResult Tool(const std::string& program, const std::vector<std::string>& args,
        double timeoutSeconds = 10)
    {
        return run_child(
            fDir.Path(), program, args, { { "DISPLAY", fServer->Name() } }, timeoutSeconds);
    }

    // Puts the pointer where saverhost's centred window will appear, before it appears, so that
    // nothing but the test's own input moves it inside the window.
    void RestPointer() { Tool("xdotool", { "mousemove", "512", "384" }); }

    // The visible window saverhost opened, found by its process id.
    uint64 FindWindow(ChildProcess& child)
    {
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline && child.Running()) {
            ChildResult found = Tool(
                "xdotool", { "search", "--onlyvisible", "--pid", std::to_string(child.Pid()) });
            if (found.exitStatus == 0 && !found.out.empty())
                return std::stoull(found.out.substr(0, found.out.find('\n')));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    Image Screenshot(uint64 window)
    {
        std::string path = fDir.File("screen.png");
        std::filesystem::remove(path);
        Image image;
        // import waits for a click to choose a window when the one named is gone: bounded.
        if (Tool("import", { "-window", std::to_string(window), "png:" + path }, 3).exitStatus != 0)
            return image;
        read_png(path.c_str(), &image.pixels, &image.width, &image.height);
        return image;
    }

    // Screenshots until one shows `expected` (outside `ignore`); the last one taken otherwise.
    Image WaitForPicture(
        uint64 window, const Image& expected, std::array<int32, 4> ignore = { 0, 0, 0, 0 })
    {
        Image shot;
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline) {
            shot = Screenshot(window);
            if (!shot.IsEmpty() && !first_difference(shot, expected, ignore))
                return shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return shot;
    }

    Image ReadSnapshot()
    {
        Image image;
        std::string error;
        EXPECT_EQ(
            read_png(Snapshot().c_str(), &image.pixels, &image.width, &image.height, &error), B_OK)
            << error;
        return image;
    }

    // Ends the run with SIGTERM, as a screen-saver daemon does; expects a clean exit.
    void Terminate(ChildProcess& child)
    {
        child.Signal(SIGTERM);
        ChildResult result = child.Wait(10);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
    }

    // The add-on Start runs.
    std::string fModule = PATTERN_MODULE;
    TestDir fDir;
    std::unique_ptr<XvfbServer> fServer;
    std::unique_ptr<XClient> fClient;
};

TEST_F(SdlDisplayTest, SaveWindowShowsTheFramebufferAndAKeyEndsTheRun)
{
    RestPointer();
    std::unique_ptr<ChildProcess> saver = Start("save", { "--size", "320x240" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u) << saver->Wait(1).err;

    Image shot = WaitForPicture(window, expected_pattern(320, 240));
    EXPECT_EQ(first_difference(shot, expected_pattern(320, 240)), std::nullopt);

    Tool("xdotool", { "windowfocus", "--sync", std::to_string(window) });
    ASSERT_TRUE(saver->Running());
    Tool("xdotool", { "key", "space" });
    ChildResult result = saver->Wait(10);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings())) << "settings written at the end";
    // The framebuffer when the run ended is what was on screen.
    Image snapshot = ReadSnapshot();
    EXPECT_EQ(first_difference(snapshot, shot), std::nullopt);
}

TEST_F(SdlDisplayTest, InputEndsASaveRun)
{
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> commands;
    } cases[] = {
        { "mouse button", { { "click", "1" } } },
        { "mouse move", { { "mousemove_relative", "--", "40", "30" } } },
        { "key with the window focused", { { "key", "Escape" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Settings());
        RestPointer();
        std::unique_ptr<ChildProcess> saver = Start("save", { "--size", "300x200" });
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u);
        WaitForPicture(window, expected_pattern(300, 200));
        Tool("xdotool", { "windowfocus", "--sync", std::to_string(window) });
        ASSERT_TRUE(saver->Running()) << "ended before the test's input";
        for (const std::vector<std::string>& command : c.commands)
            Tool("xdotool", command);
        ChildResult result = saver->Wait(10);
        EXPECT_FALSE(result.timedOut) << "input did not end the run";
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(std::filesystem::exists(Settings()));
    }
}

TEST_F(SdlDisplayTest, SmallPointerMovesAndDisabledInputDoNotEndTheRun)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::vector<std::string>> commands;
    } cases[] = {
        { "a jitter of two pixels", {}, { { "mousemove_relative", "--", "2", "1" } } },
        { "--no-exit-on-input", { "--no-exit-on-input" },
            { { "key", "space" }, { "click", "1" }, { "mousemove_relative", "--", "80", "60" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options { "--size", "300x200" };
        options.insert(options.end(), c.options.begin(), c.options.end());
        RestPointer();
        std::unique_ptr<ChildProcess> saver = Start("save", options);
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u);
        WaitForPicture(window, expected_pattern(300, 200));
        Tool("xdotool", { "windowfocus", "--sync", std::to_string(window) });
        for (const std::vector<std::string>& command : c.commands)
            Tool("xdotool", command);
        // Something that ends the run would have done so long before this.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(saver->Running());
        Terminate(*saver);
    }
}

TEST_F(SdlDisplayTest, ClosingTheWindowEndsTheRun)
{
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--size", "200x150", "--no-exit-on-input" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    fClient->RequestClose(window);
    ChildResult result = saver->Wait(10);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

TEST_F(SdlDisplayTest, TheFramebufferFollowsAResizedWindow)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--size", "320x240", "--stats" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    WaitForPicture(window, expected_pattern(320, 240));

    Tool("xdotool", { "windowsize", std::to_string(window), "410", "290" });
    Image shot = WaitForPicture(window, expected_pattern(410, 290));
    EXPECT_EQ(first_difference(shot, expected_pattern(410, 290)), std::nullopt);
    saver->Signal(SIGTERM);
    ChildResult result = saver->Wait(10);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
    // The stats give the size at the end.
    EXPECT_NE(result.out.find("\"width\":410,\"height\":290"), std::string::npos) << result.out;
}

// The read-out is drawn over the picture on screen, never into the add-on's framebuffer.
TEST_F(SdlDisplayTest, FrameRateReadOutStaysOutOfTheFramebuffer)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--size", "400x300", "--fps" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    // The read-out sits in the top left corner, well inside this box.
    const std::array<int32, 4> corner { 0, 0, 200, 60 };
    Image shot = WaitForPicture(window, expected_pattern(400, 300), corner);
    ASSERT_EQ(first_difference(shot, expected_pattern(400, 300), corner), std::nullopt);
    Terminate(*saver);

    Image snapshot = ReadSnapshot();
    EXPECT_EQ(first_difference(snapshot, expected_pattern(400, 300)), std::nullopt)
        << "the framebuffer holds the add-on's picture alone";
    int32 covered = 0;
    for (int32 y = corner[1]; y < corner[3]; y++) {
        for (int32 x = corner[0]; x < corner[2]; x++)
            covered += !same_rgb(shot.At(x, y), snapshot.At(x, y));
    }
    EXPECT_GT(covered, 200) << "no read-out on screen";
}

TEST_F(SdlDisplayTest, FullscreenCoversTheDisplayAtItsResolution)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--fullscreen" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    Image shot = WaitForPicture(window, expected_pattern(1024, 768));
    EXPECT_EQ(first_difference(shot, expected_pattern(1024, 768)), std::nullopt);
    Terminate(*saver);
    EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
}

TEST_F(SdlDisplayTest, ConfigOpensAWindowNamedAfterTheModule)
{
    std::unique_ptr<ChildProcess> config = Start("config", { "--size", "400x300" });
    uint64 window = FindWindow(*config);
    ASSERT_NE(window, 0u);
    ChildResult name = Tool("xdotool", { "getwindowname", std::to_string(window) });
    EXPECT_NE(name.out.find("PatternModule"), std::string::npos) << name.out;

    // The panel (class name, preview) settles: two screenshots in a row agree.
    Image previous, shot;
    Clock::time_point deadline = Clock::now() + kSettleTimeout;
    while (Clock::now() < deadline) {
        shot = Screenshot(window);
        if (!shot.IsEmpty() && !previous.IsEmpty() && !first_difference(shot, previous))
            break;
        previous = shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 300);
    // The preview runs the module's saver: its quadrant colours are on screen.
    int32 red = 0;
    for (const rgb_color& p : shot.pixels)
        red += same_rgb(p, kQuadrants[0]);
    EXPECT_GT(red, 100) << "no preview on screen";

    // Input does not end a config run.
    Tool("xdotool", { "windowfocus", "--sync", std::to_string(window) });
    Tool("xdotool", { "key", "space" });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(config->Running());

    fClient->RequestClose(window);
    ChildResult result = config->Wait(10);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
}

// --- Drawing into a window made by someone else -----------------------------------------------

TEST_F(SdlDisplayTest, DrawsIntoAWindowGivenById)
{
    const struct {
        const char* name;
        bool byEnvironment;
    } cases[] = { { "--window-id", false }, { "XSCREENSAVER_WINDOW", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64 window = fClient->CreateWindow(300, 200);
        ASSERT_NE(window, 0u);
        char id[32];
        std::snprintf(id, sizeof(id), "0x%llx", static_cast<unsigned long long>(window));
        std::unique_ptr<ChildProcess> saver = c.byEnvironment
            ? Start("save", {}, std::string(id))
            : Start("save", { "--window-id", id });
        Image shot = WaitForPicture(window, expected_pattern(300, 200));
        EXPECT_EQ(first_difference(shot, expected_pattern(300, 200)), std::nullopt)
            << saver->Wait(0).err;

        // The daemon that owns the window watches the input, not saverhost.
        Tool("xdotool", { "mousemove", "--window", std::to_string(window), "20", "20" });
        Tool("xdotool", { "click", "1" });
        Tool("xdotool", { "mousemove_relative", "--", "90", "90" });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(saver->Running());

        Terminate(*saver);
        EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
        fClient->DestroyWindow(window);
    }
}

TEST_F(SdlDisplayTest, FollowsTheForeignWindowAndEndsWhenItGoes)
{
    uint64 window = fClient->CreateWindow(240, 180);
    ASSERT_NE(window, 0u);
    std::unique_ptr<ChildProcess> saver = Start("save", { "--window-id", std::to_string(window) });
    WaitForPicture(window, expected_pattern(240, 180));

    fClient->ResizeWindow(window, 330, 250);
    Image shot = WaitForPicture(window, expected_pattern(330, 250));
    EXPECT_EQ(first_difference(shot, expected_pattern(330, 250)), std::nullopt);

    fClient->DestroyWindow(window);
    ChildResult result = saver->Wait(10);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

TEST_F(SdlDisplayTest, AWindowIdThatNamesNoWindowIsAnError)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--window-id", "0x7654321" });
    ChildResult result = saver->Wait(10);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("0x7654321"), std::string::npos) << result.err;
}

// --- Every display -------------------------------------------------------------------------

class SpanTest : public SdlDisplayTest {
protected:
    // Xvfb cannot lay out several displays side by side the way SDL sees them (its Xinerama heads
    // all sit at 0,0), so this covers the one display there is, of a size of its own.
    std::string ScreenGeometry() const override { return "720x300x24"; }
};

TEST_F(SpanTest, SpanCoversEveryDisplayWithOneWindow)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--span" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    Image shot = WaitForPicture(window, expected_pattern(720, 300));
    EXPECT_EQ(first_difference(shot, expected_pattern(720, 300)), std::nullopt);
    Terminate(*saver);
    EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
}

} // namespace

namespace {

double stats_number(const std::string& out, const std::string& key)
{
    std::string::size_type at = out.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + key.size() + 3));
}

} // namespace

// A picture that stays as it is costs no uploads; the read-out, which may change twice a second,
// sends only its own corner.
TEST_F(SdlDisplayTest, OnlyWhatChangedReachesTheScreen)
{
    constexpr double kArea = 320 * 240;
    for (bool fps : { false, true }) {
        SCOPED_TRACE(fps ? "--fps" : "still");
        std::vector<std::string> args { "--size", "320x240", "--stats", "--no-exit-on-input" };
        if (fps)
            args.push_back("--fps");
        std::unique_ptr<ChildProcess> saver = Start("save", args);
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u);
        WaitForPicture(window, expected_pattern(320, 240), { 0, 0, 200, 60 });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        saver->Signal(SIGTERM);
        ChildResult result = saver->Wait(10);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const double presented = stats_number(result.out, "frames_presented");
        const double frames = stats_number(result.out, "frames_uploaded");
        const double pixels = stats_number(result.out, "pixels_uploaded");
        EXPECT_GE(presented, 30) << result.out;
        EXPECT_GE(frames, 1) << result.out;
        // The first frame (or two, when the picture came after it) sends the whole window.
        EXPECT_LE(pixels, 2 * kArea + (frames - 1) * 200 * 60) << result.out;
        if (!fps) {
            EXPECT_LE(frames, 5) << result.out;
        }
    }
}

// Nothing is sent to a window nobody can see.
TEST_F(SdlDisplayTest, AnUnmappedWindowGetsNothing)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    // The saver's sweep changes the picture in every frame.
    fModule = ORREN_KORVE;
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--size", "320x240", "--stats", "--no-exit-on-input" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    Tool("xdotool", { "windowunmap", "--sync", std::to_string(window) });
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    saver->Signal(SIGTERM);
    ChildResult result = saver->Wait(10);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Only before the unmap: visible, every one of the 120 frames meanwhile would go.
    const double presented = stats_number(result.out, "frames_presented");
    EXPECT_GE(presented, 100) << result.out;
    EXPECT_LT(stats_number(result.out, "frames_uploaded"), presented / 2) << result.out;
}

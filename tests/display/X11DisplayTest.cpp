// saverhost's on-screen driver in real X windows, each test on an Xvfb server of its own: what
// reaches the screen is what the add-on drew (a screenshot of the X window against the
// framebuffer's --snapshot), input ends a save run, windows close and resize, and saverhost draws
// into a window someone else made.
#include "X11DisplayTest.h"

namespace {

TEST_F(X11DisplayTest, SaveWindowShowsTheFramebufferAndAKeyEndsTheRun)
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
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings())) << "settings written at the end";
    // The framebuffer when the run ended is what was on screen.
    Image snapshot = ReadSnapshot();
    EXPECT_EQ(first_difference(snapshot, shot), std::nullopt);
}

TEST_F(X11DisplayTest, InputEndsASaveRun)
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
        ChildResult result = saver->Wait(kEndSeconds);
        EXPECT_FALSE(result.timedOut) << "input did not end the run";
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(std::filesystem::exists(Settings()));
    }
}

TEST_F(X11DisplayTest, SmallPointerMovesAndDisabledInputDoNotEndTheRun)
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

TEST_F(X11DisplayTest, ClosingTheWindowEndsTheRun)
{
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--size", "200x150", "--no-exit-on-input" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    fClient->RequestClose(window);
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

TEST_F(X11DisplayTest, TheFramebufferFollowsAResizedWindow)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--size", "320x240", "--stats" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    WaitForPicture(window, expected_pattern(320, 240));

    Tool("xdotool", { "windowsize", std::to_string(window), "410", "290" });
    Image shot = WaitForPicture(window, expected_pattern(410, 290));
    EXPECT_EQ(first_difference(shot, expected_pattern(410, 290)), std::nullopt);
    saver->Signal(SIGTERM);
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_TRUE(ended_cleanly_on(result, SIGTERM));
    EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
    // The stats give the size at the end.
    EXPECT_NE(result.out.find("\"width\":410,\"height\":290"), std::string::npos) << result.out;
}

// The read-out is drawn over the picture on screen, never into the add-on's framebuffer.
TEST_F(X11DisplayTest, FrameRateReadOutStaysOutOfTheFramebuffer)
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

// Full screen, with the server's shared memory, and on a server without MIT-SHM (as a remote
// display is), where the picture goes by plain PutImage cut into requests the server takes
// (without BIG-REQUESTS, 256 KB each: the screen in a dozen).
TEST_F(X11DisplayTest, FullscreenCoversTheDisplayAtItsResolution)
{
    const struct {
        const char* name;
        std::vector<std::string> extensionsOff;
    } cases[] = {
        { "MIT-SHM", {} },
        { "no MIT-SHM", { "MIT-SHM" } },
        { "no MIT-SHM, no BIG-REQUESTS", { "MIT-SHM", "BIG-REQUESTS" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.extensionsOff.empty()) {
            fClient.reset();
            std::vector<std::string> arguments { "-screen", "0", ScreenGeometry() };
            for (const std::string& extension : c.extensionsOff)
                arguments.insert(arguments.end(), { "-extension", extension });
            StartServer(arguments);
            ChildResult listed = Tool("xdpyinfo", { "-queryExtensions" });
            if (listed.exitStatus == 0) {
                ASSERT_EQ(listed.out.find("MIT-SHM"), std::string::npos) << listed.out;
            }
        }
        std::unique_ptr<ChildProcess> saver = Start("save", { "--fullscreen" });
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u) << saver->Wait(1).err;
        Image shot = WaitForPicture(window, expected_pattern(1024, 768));
        EXPECT_EQ(first_difference(shot, expected_pattern(1024, 768)), std::nullopt);
        Terminate(*saver);
        EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
    }
}

TEST_F(X11DisplayTest, ConfigOpensAWindowNamedAfterTheModule)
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
    // The preview runs the module's saver: its red quadrant is on screen.
    EXPECT_GT(count_pixels(shot, { 255, 0, 0, 255 }), 100u) << "no preview on screen";

    // Input does not end a config run.
    Tool("xdotool", { "windowfocus", "--sync", std::to_string(window) });
    Tool("xdotool", { "key", "space" });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(config->Running());

    fClient->RequestClose(window);
    ChildResult result = config->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
}

// --- Drawing into a window made by someone else -----------------------------------------------

TEST_F(X11DisplayTest, DrawsIntoAWindowGivenById)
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

TEST_F(X11DisplayTest, FollowsTheForeignWindowAndEndsWhenItGoes)
{
    uint64 window = fClient->CreateWindow(240, 180);
    ASSERT_NE(window, 0u);
    std::unique_ptr<ChildProcess> saver = Start("save", { "--window-id", std::to_string(window) });
    WaitForPicture(window, expected_pattern(240, 180));

    fClient->ResizeWindow(window, 330, 250);
    Image shot = WaitForPicture(window, expected_pattern(330, 250));
    EXPECT_EQ(first_difference(shot, expected_pattern(330, 250)), std::nullopt);

    fClient->DestroyWindow(window);
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

// Another window covers part of the one saverhost draws into, then goes: the server clears what
// it uncovers to the window's background (or the screen's, on the root window), and saverhost,
// told by an Expose, shows the whole picture again at once, not when the add-on next draws there
// (this one never does: its picture stays as it is).
TEST_F(X11DisplayTest, AForeignWindowIsRepaintedWhenUncovered)
{
    const struct {
        const char* name;
        const char* key; // of the repaint times recorded
        std::vector<std::string> options;
        // The window is the test's own (its id in the options or in XSCREENSAVER_WINDOW), else
        // the root window.
        bool ownWindow;
        bool byEnvironment;
    } cases[] = {
        { "--window-id", "window_id", { "--window-id" }, true, false },
        { "-root with XSCREENSAVER_WINDOW", "xscreensaver_window", { "-root" }, true, true },
        { "-root: the root window", "root", { "-root" }, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64 window = c.ownWindow ? fClient->CreateWindow(300, 200, 40, 30) : 0;
        char id[32];
        std::snprintf(id, sizeof(id), "0x%llx", static_cast<unsigned long long>(window));
        std::vector<std::string> options = c.options;
        if (c.ownWindow && !c.byEnvironment)
            options.push_back(id);
        std::unique_ptr<ChildProcess> saver = Start(
            "save", options, c.byEnvironment ? std::optional<std::string>(id) : std::nullopt);
        const uint64 target = c.ownWindow ? window : fClient->Root();
        const Image expected
            = c.ownWindow ? expected_pattern(300, 200) : expected_pattern(1024, 768);
        ASSERT_EQ(first_difference(WaitForPixels(target, expected), expected), std::nullopt)
            << saver->Wait(0).err;

        // What takes the picture away: a window over part of it or, the test's own window being
        // the owner's to unmap, an unmap long enough for saverhost to see it; each then undone.
        std::vector<std::string> ways { "covered", "covered again" };
        if (c.ownWindow)
            ways.push_back("unmapped");
        for (const std::string& way : ways) {
            SCOPED_TRACE(way);
            uint64 cover = 0;
            if (way == "unmapped") {
                fClient->UnmapWindow(window);
            } else {
                // Over the window's middle, reaching out of it on the right.
                cover = fClient->CreateWindow(200, 120, 180, 80, 0x808080);
                ASSERT_NE(cover, 0u);
                ASSERT_TRUE(first_difference(ReadPixels(target), expected).has_value())
                    << "nothing covered";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (cover)
                fClient->DestroyWindow(cover);
            else
                fClient->MapWindow(window);
            const Clock::time_point uncovered = Clock::now();
            Image shot = WaitForPixels(target, expected);
            const double ms
                = std::chrono::duration<double, std::milli>(Clock::now() - uncovered).count();
            ASSERT_EQ(first_difference(shot, expected), std::nullopt)
                << "not repainted " << ms << " ms after it was uncovered";
            // A frame or two at 60 Hz; the bound only catches a picture that waits for the add-on.
            EXPECT_LT(ms, 2000);
            std::string key = std::string("repaint_ms_") + c.key + "_" + way;
            std::replace(key.begin(), key.end(), ' ', '_');
            RecordProperty(key, int(ms + 0.5));
        }
        Terminate(*saver);
        if (window)
            fClient->DestroyWindow(window);
    }
}

TEST_F(X11DisplayTest, AWindowIdThatNamesNoWindowIsAnError)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--window-id", "0x7654321" });
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("0x7654321"), std::string::npos) << result.err;
}

// --- Windows taken away from outside -----------------------------------------------------

// Another client destroys saverhost's window, or the server drops saverhost's connection: Xlib
// would end the process with status 1 and no settings; it is a close like any other.
TEST_F(X11DisplayTest, AWindowTakenAwayFromOutsideEndsTheRunCleanly)
{
    for (const char* command : { "windowclose", "windowkill" }) {
        SCOPED_TRACE(command);
        std::filesystem::remove(Settings());
        std::unique_ptr<ChildProcess> saver
            = Start("save", { "--size", "200x150", "--no-exit-on-input" });
        uint64 window = FindWindow(*saver);
        ASSERT_NE(window, 0u);
        WaitForPicture(window, expected_pattern(200, 150));
        Tool("xdotool", { command, std::to_string(window) });
        ChildResult result = saver->Wait(kEndSeconds);
        EXPECT_FALSE(result.timedOut) << "the run went on without its window";
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err.find("X Error"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("XIO"), std::string::npos) << result.err;
        EXPECT_TRUE(std::filesystem::exists(Settings())) << "settings written";
        EXPECT_EQ(first_difference(ReadSnapshot(), expected_pattern(200, 150)), std::nullopt);
    }
}

// The X server goes away under a run, whatever window it draws into: the run ends as a close
// does, with status 0 and its settings written, not with Xlib's "connection broken" and status 1.
// (The root window stands for another program's window: it goes only with the server, and the
// test's own connection is closed first.)
TEST_F(X11DisplayTest, TheServerGoingAwayEndsTheRunCleanly)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool rootById;
        bool byEnvironment;
    } cases[] = {
        { "a window of its own", { "--size", "200x150", "--no-exit-on-input" }, false, false },
        { "--window-id", { "--window-id" }, true, false },
        { "XSCREENSAVER_WINDOW", {}, true, true },
        { "-root", { "-root" }, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fServer)
            StartServer({ "-screen", "0", ScreenGeometry() });
        std::filesystem::remove(Settings());
        std::filesystem::remove(Snapshot());
        const uint64 root = fClient->Root();
        char id[32];
        std::snprintf(id, sizeof(id), "0x%llx", static_cast<unsigned long long>(root));
        std::vector<std::string> options = c.options;
        if (c.rootById && !c.byEnvironment)
            options.push_back(id);
        std::unique_ptr<ChildProcess> saver = Start(
            "save", options, c.byEnvironment ? std::optional<std::string>(id) : std::nullopt);
        const bool own = c.options.size() > 1;
        const uint64 target = own ? FindWindow(*saver) : root;
        ASSERT_NE(target, 0u) << saver->Wait(1).err;
        const Image expected = own ? expected_pattern(200, 150) : expected_pattern(1024, 768);
        ASSERT_EQ(first_difference(WaitForPixels(target, expected), expected), std::nullopt)
            << saver->Wait(0).err;

        fClient.reset();
        fServer.reset();
        ChildResult result = saver->Wait(kEndSeconds);
        EXPECT_FALSE(result.timedOut) << "the run went on without its server";
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(std::filesystem::exists(Settings())) << "settings written";
        EXPECT_EQ(first_difference(ReadSnapshot(), expected), std::nullopt);
    }
}

// --- The window's icon ---------------------------------------------------------------------

// _NET_WM_ICON: width, height, then one 0xAARRGGBB item a pixel.
std::vector<uint32> expected_icon(const std::string& addon)
{
    std::vector<ResourceEntry> entries;
    std::string error;
    EXPECT_EQ(ResourceFile::ReadFile(addon.c_str(), &entries, &error), B_OK) << error;
    for (const ResourceEntry& entry : entries) {
        if (entry.name != "BEOS:L:STD_ICON" || entry.type != B_LARGE_ICON_TYPE)
            continue;
        std::vector<uint32> items { 32, 32 };
        for (uint8 index : entry.data) {
            rgb_color c = color_for_index(index);
            uint32 alpha = index == B_TRANSPARENT_INDEX ? 0 : 255;
            items.push_back(alpha << 24 | uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue);
        }
        return items;
    }
    ADD_FAILURE() << "no large icon in " << addon;
    return {};
}

TEST_F(X11DisplayTest, OnScreenWindowsCarryTheAddonsIcon)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve is not built";
    fAddon = ORREN_KORVE;
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--size", "200x150", "--no-exit-on-input" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    std::vector<uint32> icon = fClient->Property32(window, "_NET_WM_ICON");
    std::vector<uint32> expected = expected_icon(ORREN_KORVE);
    ASSERT_EQ(icon.size(), expected.size());
    size_t transparent = 0;
    for (size_t i = 2; i < icon.size(); i++) {
        SCOPED_TRACE("pixel " + std::to_string(i - 2));
        // A transparent pixel's colour is nobody's business.
        bool clear = (expected[i] >> 24) == 0;
        transparent += clear;
        ASSERT_EQ(icon[i] >> 24, expected[i] >> 24);
        if (!clear) {
            ASSERT_EQ(icon[i], expected[i]);
        }
    }
    EXPECT_GT(transparent, 0u) << "the icon has a transparent background";
    Terminate(*saver);

    // An add-on without an icon leaves the window without one.
    fAddon = PATTERN_MODULE;
    saver = Start("save", { "--size", "200x150", "--no-exit-on-input" });
    window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(fClient->Property32(window, "_NET_WM_ICON").empty());
    Terminate(*saver);
}

// --- HiDPI ---------------------------------------------------------------------------------

// The rows at the bottom of a settings panel that are mostly its light grey: the credit strip
// and the row between it and the preview.
TEST_F(X11DisplayTest, TheCreditLineFollowsTheDisplaysScale)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve is not built";
    if (!program_in_path("xrdb"))
        GTEST_SKIP() << "xrdb is not installed";
    fAddon = ORREN_KORVE;
    const struct {
        const char* name;
        const char* resources; // for xrdb; none when null
        std::optional<std::string> gdkScale;
        std::vector<std::string> options;
        double scale;
    } cases[] = {
        { "96 dpi", nullptr, std::nullopt, {}, 1 },
        { "Xft.dpi 192", "Xft.dpi:\t192\n", std::nullopt, {}, 2 },
        { "GDK_SCALE=2", nullptr, "2", {}, 2 },
        { "Xft.dpi before GDK_SCALE", "Xft.dpi:\t144\n", "2", {}, 1.5 },
        { "--scale 1.5", nullptr, std::nullopt, { "--scale", "1.5" }, 1.5 },
        { "--scale over Xft.dpi", "Xft.dpi:\t192\n", std::nullopt, { "--scale", "1" }, 1 },
        { "headless", "Xft.dpi:\t192\n", "2", { "--headless" }, 1 },
        { "headless, told", nullptr, std::nullopt, { "--headless", "--scale", "2" }, 2 },
    };
    std::optional<int32> base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.resources) {
            std::string file = fDir.File("resources");
            std::ofstream(file) << c.resources;
            ASSERT_EQ(Tool("xrdb", { "-load", file }).exitStatus, 0);
        } else {
            Tool("xrdb", { "-remove" });
        }
        fEnvironment = { { "GDK_SCALE", c.gdkScale } };
        std::vector<std::string> options { "--size", "400x300", "--duration", "0.7" };
        options.insert(options.end(), c.options.begin(), c.options.end());
        std::unique_ptr<ChildProcess> config = Start("config", options);
        ChildResult result = config->Wait(kEndSeconds);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        // Less the one row between strip and preview, which does not grow.
        int32 strip = credit_rows(ReadSnapshot()) - 1;
        if (!base) {
            base = strip;
            EXPECT_GT(strip, 10) << "no credit strip";
            continue;
        }
        EXPECT_NEAR(strip, *base * c.scale, 1.0);
    }
}

// A window manager that does not map the window (yet): the run starts all the same once it has
// waited its short while, shows the picture when the window is mapped at last, and a signal ends
// it cleanly even while the window is still unmapped.
TEST_F(X11DisplayTest, AWindowManagerThatHoldsTheMapBackDelaysTheRunOnlyBriefly)
{
    ASSERT_TRUE(fClient->RedirectMaps());
    for (bool mapLate : { true, false }) {
        SCOPED_TRACE(mapLate ? "mapped late" : "never mapped");
        std::unique_ptr<ChildProcess> saver = Start("save", { "--size", "200x150" });
        const uint64 window = fClient->NextMapRequest(kMapRequestMs);
        ASSERT_NE(window, 0u) << saver->Wait(0).err;
        // Longer than saverhost waits for an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ASSERT_TRUE(saver->Running()) << saver->Wait(0).err;
        if (mapLate) {
            fClient->MapWindow(window);
            const Image expected = expected_pattern(200, 150);
            EXPECT_EQ(first_difference(WaitForPixels(window, expected), expected), std::nullopt);
        }
        Terminate(*saver);
    }
}

} // namespace

namespace {

double stats_number(const std::string& out, const std::string& key)
{
    std::string::size_type at = out.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + key.size() + 3));
}

} // namespace

// A picture that stays as it is costs no uploads and no frames: only those that carried a change
// are presented, not one a frame interval; the read-out, which may change twice a second, sends
// only its own corner.
TEST_F(X11DisplayTest, OnlyWhatChangedReachesTheScreen)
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
        ChildResult result = saver->Wait(kEndSeconds);
        ASSERT_TRUE(ended_cleanly_on(result, SIGTERM));
        const double presented = stats_number(result.out, "frames_presented");
        const double frames = stats_number(result.out, "frames_uploaded");
        const double pixels = stats_number(result.out, "pixels_uploaded");
        const double seconds = stats_number(result.out, "seconds");
        // Over 1.5 s and more, 60 a second would be 90 and more; the read-out's figures move on
        // twice a second, however long a slow build took to show the picture.
        EXPECT_LE(presented, fps ? 2 * seconds + 6 : 5) << result.out;
        EXPECT_GE(presented, fps ? 3 : 1) << result.out;
        EXPECT_GE(frames, 1) << result.out;
        // The first frame (or two, when the picture came after it) sends the whole window.
        EXPECT_LE(pixels, 2 * kArea + (frames - 1) * 200 * 60) << result.out;
        if (!fps) {
            EXPECT_LE(frames, 5) << result.out;
        }
    }
}

// Nothing is sent to a window nobody can see.
TEST_F(X11DisplayTest, AnUnmappedWindowGetsNothing)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    // The saver's sweep changes the picture in every frame.
    fAddon = ORREN_KORVE;
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--size", "320x240", "--stats", "--no-exit-on-input" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    Tool("xdotool", { "windowunmap", "--sync", std::to_string(window) });
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    saver->Signal(SIGTERM);
    ChildResult result = saver->Wait(kEndSeconds);
    ASSERT_TRUE(ended_cleanly_on(result, SIGTERM));
    // Only before the unmap: visible, every one of the 120 frames meanwhile would go.
    const double presented = stats_number(result.out, "frames_presented");
    EXPECT_GE(presented, 100) << result.out;
    EXPECT_LT(stats_number(result.out, "frames_uploaded"), presented / 2) << result.out;
}

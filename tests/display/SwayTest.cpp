// saverhost's native Wayland backend on a real sway 1.7, headless, with two outputs (1920x1080
// and 1280x720, side by side): savers cover their outputs edge to edge on the overlay layer,
// above windows and outside sway's window tree; a key, a click or a pointer moved far enough ends
// them; settings windows are ordinary windows that follow sway's sizes and the outputs' scale;
// and only what changes reaches the compositor. One sway serves the whole suite (each test leaves
// it as it found it).
#include "SwayServer.h"
#include "VirtualPointer.h"
#include "WaylandSaverTest.h"

#include <csignal>

namespace {

constexpr int32 kWidth[2] = { 1920, 1280 };
constexpr int32 kHeight[2] = { 1080, 720 };
const char* const kOutput[2] = { "HEADLESS-1", "HEADLESS-2" };
// sway's own background where nothing is drawn, before swaybg has painted the desktop's.
constexpr rgb_color kBare = { 63, 63, 63, 255 };

class SwayTest : public WaylandSaverTest {
protected:
    static void SetUpTestSuite() { sServer = new SwayServer({ "1920x1080", "1280x720" }); }

    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }

    void SetUp() override
    {
        REQUIRE_COMPOSITOR(*sServer);
        ASSERT_TRUE(sServer->Running()) << "sway ended";
        // Windows open on the first output, wherever the last test left the focus.
        sServer->Swaymsg({ "focus", "output", kOutput[0] });
    }

    SwayServer& Sway() { return *sServer; }

    std::unique_ptr<ChildProcess> Start(const std::string& command,
        const std::vector<std::string>& args, const std::string& addon = PATTERN_MODULE)
    {
        return WaylandSaverTest::Start(*sServer, command, args, addon);
    }

    // Waits until output `index` shows PatternModule's picture all over.
    std::optional<std::string> WaitForPattern(int index)
    {
        return WaitForPicture([&] { return Sway().Grab(kOutput[index]); },
            expected_pattern(kWidth[index], kHeight[index]));
    }

    static SwayServer* sServer;
};

SwayServer* SwayTest::sServer = nullptr;

} // namespace

TEST_F(SwayTest, EveryOutputIsCoveredEdgeToEdgeAboveWindows)
{
    // A window under the savers: they must cover it too.
    std::unique_ptr<ChildProcess> window = Start("config", {});
    ASSERT_TRUE(WaitFor([&] { return Sway().CountWindows("saverhost") == 1; }));

    std::unique_ptr<ChildProcess> savers = Start("save", { "--all-monitors" });
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(kOutput[i]);
        EXPECT_EQ(WaitForPattern(i), std::nullopt);
    }
    // The window is alone in sway's tree: layers are not windows.
    EXPECT_EQ(Sway().CountWindows("saverhost"), 1);

    // A key ends every saver.
    ASSERT_TRUE(Sway().PressKey());
    ChildResult result = savers->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(first_difference(Image::Read(fDir.File("snapshot-" + std::to_string(i) + ".png")),
                      expected_pattern(kWidth[i], kHeight[i])),
            std::nullopt);
    }
    Terminate(*window);
}

// An output plugged in while the savers run gets one of its own.
TEST_F(SwayTest, AnOutputPluggedInGetsASaver)
{
    std::unique_ptr<ChildProcess> savers = Start("save", { "--all-monitors" });
    ASSERT_EQ(WaitForPattern(1), std::nullopt);
    const std::string added = Sway().AddOutput("800x600");
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(WaitForPicture([&] { return Sway().Grab(added); }, expected_pattern(800, 600)),
        std::nullopt);
    Terminate(*savers);
    // Gone again for the tests after this one (sway 1.7 cannot unplug it).
    Sway().Swaymsg({ "output", added, "disable" });
}

// OrrenKorve's sweep, sped up: after one, the output shows its picture, never the desktop.
TEST_F(SwayTest, AfterOneSweepNothingOfTheDesktopShows)
{
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--monitor", "1", "--pace", "1" }, ORREN_KORVE);
    // Once the first sweep is over (a second, longer in a slow build).
    Image shot;
    WaitFor([&] {
        shot = Sway().Grab(kOutput[1]);
        return shot.width == kWidth[1] && count_pixels(shot, SwayServer::kDesktop) == 0
            && count_pixels(shot, kBare) == 0
            && count_pixels(shot, { 0, 0, 0, 255 }) < shot.pixels.size() * 9 / 10;
    });
    ASSERT_EQ(shot.width, kWidth[1]);
    EXPECT_EQ(count_pixels(shot, SwayServer::kDesktop), 0u);
    EXPECT_EQ(count_pixels(shot, kBare), 0u);
    EXPECT_LT(count_pixels(shot, { 0, 0, 0, 255 }), shot.pixels.size() * 9 / 10) << "no picture";
    Terminate(*saver);
}

TEST_F(SwayTest, AKeyEndsTheRunAndTheSettingsAreWritten)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--monitor", "0" });
    ASSERT_EQ(WaitForPattern(0), std::nullopt);
    ASSERT_TRUE(Sway().PressKey());
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

TEST_F(SwayTest, PointerInputEndsASaveRunButSmallMovesDoNot)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        // After a nudge that brings the pointer in.
        std::function<bool(VirtualPointer&)> input;
        bool ends;
    } cases[] = {
        { "a move of 3 pixels", {}, [](VirtualPointer& p) { return p.MoveBy(3, 0); }, false },
        { "a move of 40 pixels", {}, [](VirtualPointer& p) { return p.MoveBy(30, 26); }, true },
        { "a click", {}, [](VirtualPointer& p) { return p.Click(); }, true },
        { "a click, --no-exit-on-input", { "--no-exit-on-input" },
            [](VirtualPointer& p) { return p.Click(); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPointer pointer(Sway().RuntimeDir() + "/" + Sway().Socket());
        ASSERT_EQ(pointer.Error(), "");
        // The middle of the first output, in a layout 3200 wide.
        ASSERT_TRUE(pointer.MoveTo(960, 540, 3200, 1080));
        std::vector<std::string> options { "--monitor", "0" };
        options.insert(options.end(), c.options.begin(), c.options.end());
        std::unique_ptr<ChildProcess> saver = Start("save", options);
        ASSERT_EQ(WaitForPattern(0), std::nullopt);
        ASSERT_TRUE(pointer.MoveBy(1, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(saver->Running());
        ASSERT_TRUE(c.input(pointer));
        if (c.ends) {
            ChildResult result = saver->Wait(kEndSeconds);
            EXPECT_EQ(result.exitStatus, 0) << result.err;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(saver->Running());
            Terminate(*saver);
        }
    }
}

// A settings panel is a window of sway's: it takes the size sway gives it, tiled or floating,
// and draws at that size.
TEST_F(SwayTest, ConfigIsAWindowThatFollowsItsSize)
{
    std::unique_ptr<ChildProcess> config = Start("config", { "--stats" });
    const rgb_color grey = { 216, 216, 216, 255 };
    // Tiled, it fills the output, drawn at that size; sway is done placing it.
    ASSERT_TRUE(WaitFor([&] {
        std::optional<SwayServer::Rect> r = Sway().WindowRect("saverhost");
        if (!r || r->width != kWidth[0] || r->height != kHeight[0])
            return false;
        Image shot = Sway().Grab(kOutput[0]);
        return !shot.IsEmpty() && same_rgb(shot.At(kWidth[0] - 1, kHeight[0] - 1), grey);
    }));
    ChildResult tree = Sway().Swaymsg({ "-t", "get_tree" });
    EXPECT_NE(tree.out.find("\"name\": \"PatternModule settings - saverhost\""), std::string::npos)
        << tree.out;

    ASSERT_EQ(Sway()
                  .Swaymsg({ "[app_id=saverhost]", "floating", "enable,", "resize", "set", "640",
                      "px", "480", "px" })
                  .exitStatus,
        0);
    // Shown at its new size, the panel laid out afresh: its grey frame reaches its corners (the
    // old picture, cut to the new size, has the preview there), the desktop around it.
    ASSERT_TRUE(WaitFor([&] {
        std::optional<SwayServer::Rect> r = Sway().WindowRect("saverhost");
        if (!r || r->width != 640 || r->height != 480 || r->x < 1 || r->y < 1)
            return false;
        Image shot = Sway().Grab(kOutput[0]);
        return !shot.IsEmpty() && same_rgb(shot.At(r->x - 1, r->y - 1), SwayServer::kDesktop)
            && same_rgb(shot.At(r->x, r->y), grey)
            && same_rgb(shot.At(r->x + 639, r->y + 479), grey);
    }));
    ChildResult result = Terminate(*config);
    EXPECT_EQ(Stat(result.out, "width"), 640) << result.out;
    EXPECT_EQ(Stat(result.out, "height"), 480) << result.out;
    Image snapshot = Image::Read(Snapshot());
    ASSERT_EQ(snapshot.width, 640);
    ASSERT_EQ(snapshot.height, 480);
    EXPECT_TRUE(same_rgb(snapshot.At(0, 0), grey)) << describe(snapshot.At(0, 0));
    EXPECT_TRUE(same_rgb(snapshot.At(639, 479), grey)) << describe(snapshot.At(639, 479));
}

// sway tiles the one window there is over the whole output, whatever size it asked for: the add-on
// starts at that size, so the very first frame recorded already has it.
TEST_F(SwayTest, TheAddonStartsAtTheTiledSize)
{
    const std::string frames = fDir.File("frames");
    std::unique_ptr<ChildProcess> saver = Start("save",
        { "--size", "320x240", "--duration", "0.5", "--record", frames, "--record-interval",
            "50" });
    ChildResult result = saver->Wait(kEndSeconds);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    Image first = Image::Read(frames + "/frame-000000.png");
    EXPECT_EQ(first.width, kWidth[0]);
    EXPECT_EQ(first.height, kHeight[0]);
}

TEST_F(SwayTest, TheCreditStripFollowsTheOutputsScale)
{
    std::optional<int32> base;
    for (const char* scale : { "1", "2" }) {
        SCOPED_TRACE(std::string("scale ") + scale);
        ASSERT_EQ(Sway().Swaymsg({ "output", "*", "scale", scale }).exitStatus, 0);
        std::unique_ptr<ChildProcess> config
            = Start("config", { "--size", "400x300", "--duration", "1" }, ORREN_KORVE);
        ChildResult result = config->Wait(kEndSeconds);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        // Less the one row between strip and preview, which does not grow.
        const int32 strip = credit_rows(Image::Read(Snapshot())) - 1;
        if (!base) {
            base = strip;
            EXPECT_GT(strip, 10) << "no credit strip";
        } else {
            EXPECT_NEAR(strip, *base * 2, 1.0);
        }
    }
    Sway().Swaymsg({ "output", "*", "scale", "1" });
}

// A picture that stays as it is costs nothing after the first frames, and makes no frames either:
// 1.5 s at 60 a second would be 90.
TEST_F(SwayTest, AnUnchangedPictureSendsNothing)
{
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--monitor", "1", "--stats", "--no-exit-on-input" });
    ASSERT_EQ(WaitForPattern(1), std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ChildResult result = Terminate(*saver);
    const double area = double(kWidth[1]) * kHeight[1];
    EXPECT_LE(Stat(result.out, "frames_presented"), 5) << result.out;
    EXPECT_GE(Stat(result.out, "frames_presented"), 1) << result.out;
    EXPECT_LE(Stat(result.out, "frames_uploaded"), 5) << result.out;
    // The whole picture once, again into the second buffer, and the frame's first paint.
    EXPECT_LE(Stat(result.out, "pixels_uploaded"), 3 * area) << result.out;
}

// A window on a workspace nobody looks at gets no frames: sway sends it no frame callbacks, and
// saverhost, which waits for them, does not even make frames for it meanwhile.
TEST_F(SwayTest, AHiddenWindowIsSentNothing)
{
    std::unique_ptr<ChildProcess> saver
        = Start("save", { "--size", "320x240", "--stats", "--no-exit-on-input" }, ORREN_KORVE);
    ASSERT_TRUE(WaitFor([&] { return Sway().CountWindows("saverhost") == 1; }));
    ASSERT_EQ(Sway().Swaymsg({ "workspace", "hidden" }).exitStatus, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    ChildResult result = Terminate(*saver);
    Sway().Swaymsg({ "workspace", "1" });
    // Shown, every frame of the sweep would go (about 60 in the 2 s, at sway's pace); hidden, only
    // those before the switch did.
    const double uploaded = Stat(result.out, "frames_uploaded");
    EXPECT_GE(uploaded, 1) << result.out;
    EXPECT_LT(uploaded, 30) << result.out;
    // Each frame made either went, or found the compositor not asking and waited for it.
    EXPECT_LE(Stat(result.out, "frames_presented"), 2 * uploaded + 2) << result.out;
}

// Each of these tests changes its sway for good, so each has one of its own, nested in a headless
// one so that an output can go away.
class SwayOutputTest : public WaylandSaverTest {
protected:
    void SetUp() override { REQUIRE_COMPOSITOR(fServer); }

    // The outputs are windows of the outer sway, which tiles them: their size is its to choose,
    // and may still change as the test begins.
    std::optional<std::string> WaitForPattern(size_t index)
    {
        const std::string name = fServer.OutputName(index);
        std::optional<std::string> difference = "nothing grabbed";
        WaitFor([&] {
            Image shot = fServer.Grab(name);
            difference = first_difference(shot, expected_pattern(shot.width, shot.height));
            return !shot.IsEmpty() && !difference;
        });
        return difference;
    }

    SwayServer fOuter { { "1920x1080" } };
    SwayServer fServer { { "", "" }, {}, &fOuter };
};

TEST_F(SwayOutputTest, AnOutputRemovedEndsItsSaverCleanly)
{
    std::unique_ptr<ChildProcess> saver = Start(fServer, "save", { "--monitor", "1" });
    ASSERT_EQ(WaitForPattern(1), std::nullopt);
    ASSERT_TRUE(fServer.RemoveOutput(fServer.OutputName(1)));
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

// Of the savers on every output, only the one whose output goes away ends.
TEST_F(SwayOutputTest, AnOutputRemovedLeavesTheOtherSaversBe)
{
    std::unique_ptr<ChildProcess> savers = Start(fServer, "save", { "--all-monitors" });
    ASSERT_EQ(WaitForPattern(0), std::nullopt);
    ASSERT_EQ(WaitForPattern(1), std::nullopt);
    ASSERT_TRUE(fServer.RemoveOutput(fServer.OutputName(1)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(savers->Running());
    EXPECT_EQ(WaitForPattern(0), std::nullopt);
    Terminate(*savers);
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

TEST_F(SwayOutputTest, ACompositorThatGoesEndsTheRunCleanly)
{
    std::unique_ptr<ChildProcess> saver = Start(fServer, "save", { "--monitor", "0" });
    ASSERT_EQ(WaitForPattern(0), std::nullopt);
    fServer.Kill();
    ChildResult result = saver->Wait(kEndSeconds);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

// The parent's own connection to the compositor goes too: it must neither spin on it nor wait.
TEST_F(SwayOutputTest, ACompositorThatGoesEndsEverySaverCleanly)
{
    std::unique_ptr<ChildProcess> savers = Start(fServer, "save", { "--all-monitors" });
    ASSERT_EQ(WaitForPattern(0), std::nullopt);
    ASSERT_EQ(WaitForPattern(1), std::nullopt);
    fServer.Kill();
    ChildResult result = savers->Wait(kEndSeconds);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
}

// The README's recipes for swayidle, word for word, on a sway of their own (each leaves a lock or
// an idle daemon behind, which end with it): OrrenKorve covers every output once the seat has
// been idle, a key ends it with the settings written, and with swaylock after it the lock comes
// up as the saver ends, with nothing above it.
class SwayIdleTest : public WaylandSaverTest {
protected:
    void SetUp() override
    {
        REQUIRE_COMPOSITOR(fServer);
        if (std::string(ORREN_KORVE).empty())
            GTEST_SKIP() << "OrrenKorve is not built";
        for (const char* tool : { "swayidle", "swaylock" }) {
            if (!program_in_path(tool)) {
                const char* ci = std::getenv("CI");
                if (ci != nullptr && std::string(ci) == "true")
                    FAIL() << tool << " is not installed";
                GTEST_SKIP() << tool << " is not installed";
            }
        }
    }

    // swayidle with `args`, saverhost first on its PATH, settings in the test's folder.
    std::unique_ptr<ChildProcess> StartIdle(const std::vector<std::string>& args)
    {
        auto idle = std::make_unique<ChildProcess>(fDir.Path());
        fServer.Prepare(*idle);
        const std::string program = SAVERHOST;
        const char* path = std::getenv("PATH");
        idle->SetEnv(
            "PATH", program.substr(0, program.rfind('/')) + ":" + (path ? path : "/usr/bin:/bin"));
        idle->SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
        EXPECT_TRUE(idle->Start("swayidle", args));
        return idle;
    }

    std::string DefaultSettings() const
    {
        return fDir.File("config/saverhost/OrrenKorve.so.settings");
    }

    // The output shows a picture of the saver's: lit, nothing of the desktop.
    bool Covered(size_t index)
    {
        Image shot = fServer.Grab(fServer.OutputName(index));
        return !shot.IsEmpty() && count_pixels(shot, SwayServer::kDesktop) == 0
            && count_pixels(shot, kBare) == 0
            && count_pixels(shot, { 0, 0, 0, 255 }) < shot.pixels.size();
    }

    SwayServer fServer { { "1280x720", "800x600" } };
};

TEST_F(SwayIdleTest, SwayidleStartsTheSaverOnEveryOutputAndAKeyEndsIt)
{
    // swayidle's shortest timeout is a second.
    std::unique_ptr<ChildProcess> idle
        = StartIdle({ "-w", "timeout", "1", "saverhost save --all-monitors" });
    EXPECT_TRUE(WaitFor([&] { return Covered(0) && Covered(1); }));
    ASSERT_TRUE(fServer.PressKey());
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(DefaultSettings()); }));
    EXPECT_TRUE(idle->Running());
}

TEST_F(SwayIdleTest, WithSwaylockAfterItTheLockComesUpAsTheSaverEnds)
{
    const rgb_color lock = { 0, 0, 255, 255 };
    std::unique_ptr<ChildProcess> idle = StartIdle({ "-w", "timeout", "1",
        "saverhost save --all-monitors --duration 2 &", "timeout", "3", "swaylock -f -c 0000ff" });
    EXPECT_TRUE(WaitFor([&] { return Covered(0) && Covered(1); }));
    // The saver ends as the lock comes, and the lock is all there is to see.
    EXPECT_TRUE(WaitFor([&] {
        Image shot = fServer.Grab(fServer.OutputName(0));
        return !shot.IsEmpty() && count_pixels(shot, lock) == shot.pixels.size();
    }));
    EXPECT_TRUE(std::filesystem::exists(DefaultSettings()));
}

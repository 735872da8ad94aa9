// What saverhost does with what the compositors at hand do not offer, on a compositor of the
// test's own (FakeCompositor): a protocol error in the middle of a run ends it with the
// compositor's words and status 1, the settings written; a compositor with no shell, or none at
// all, is a one-line error before the add-on runs; a fractional scale gets a buffer of the
// exact size, shown through a viewport at the window's logical size.
#include "FakeCompositor.h"

#include "WaylandSaverTest.h"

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

// saverhost under i3, a tiling window manager, which sizes the window itself.
#include "X11DisplayTest.h"

namespace {

// The first row from the top with any pixel of a settings panel's light grey; the height when none.
int32 first_grey_row(const Image& panel)
{
    const rgb_color grey = { 216, 216, 216, 255 };
    for (int32 y = 0; y < panel.height; y++) {
        for (int32 x = 0; x < panel.width; x++) {
            if (same_rgb(panel.At(x, y), grey))
                return y;
        }
    }
    return panel.height;
}

// i3, a tiling window manager, on the test's display: the one window there is gets the whole
// screen, whatever size it asked for (no bar, no border, by the configuration written here).
class TilingTest : public X11DisplayTest {
protected:
    void SetUp() override
    {
        if (!program_in_path("i3"))
            GTEST_SKIP() << "i3 is not installed";
        X11DisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string config = fDir.File("i3.config");
        std::ofstream(config) << "# i3 config file (v4)\n"
                              << "ipc-socket " << fDir.File("i3.socket") << "\n"
                              << "default_border none\n"
                              << "default_floating_border none\n";
        fWindowManager = std::make_unique<ChildProcess>(fDir.Path());
        fWindowManager->SetEnv("DISPLAY", fServer->Name());
        fWindowManager->SetEnv("HOME", fDir.Path());
        ASSERT_TRUE(fWindowManager->Start("i3", { "-c", config }));
        // It says it manages the screen on the root window.
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline && fWindowManager->Running()
            && fClient->Property32(fClient->Root(), "_NET_SUPPORTING_WM_CHECK").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(fClient->Property32(fClient->Root(), "_NET_SUPPORTING_WM_CHECK").empty())
            << fWindowManager->Wait(0).err;
    }

    void TearDown() override
    {
        if (fWindowManager) {
            fWindowManager->Signal(SIGTERM);
            fWindowManager->Wait(kEndSeconds);
        }
    }

    static constexpr int32 kTiledWidth = 1024;
    static constexpr int32 kTiledHeight = 768;
    std::unique_ptr<ChildProcess> fWindowManager;
};

// The window manager sizes the window after it is mapped; the add-on starts at the size it gave,
// so the first frame has it, and the settings panel is laid out for it: its credit strip along the
// tiled window's bottom, not across its middle where the size asked for ended.
TEST_F(TilingTest, TheAddonStartsAtTheTiledSize)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve is not built";
    fAddon = ORREN_KORVE;
    const std::string frames = fDir.File("frames");
    std::unique_ptr<ChildProcess> saver = Start("save",
        { "--size", "320x240", "--duration", "0.5", "--record", frames, "--record-interval",
            "50" });
    ChildResult result = saver->Wait(kEndSeconds);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    Image first = Image::Read(frames + "/frame-000000.png");
    EXPECT_EQ(first.width, kTiledWidth);
    EXPECT_EQ(first.height, kTiledHeight);

    std::unique_ptr<ChildProcess> config
        = Start("config", { "--size", "400x300", "--duration", "1" });
    result = config->Wait(kEndSeconds);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    Image panel = ReadSnapshot();
    ASSERT_EQ(panel.width, kTiledWidth);
    ASSERT_EQ(panel.height, kTiledHeight);
    const int32 strip = credit_rows(panel);
    EXPECT_GT(strip, 10) << "no credit strip at the bottom";
    // Above the strip, only the preview: no grey band left where a 300-row panel would end.
    EXPECT_EQ(first_grey_row(panel), panel.height - strip);
}

} // namespace

// saverhost's native Wayland backend on weston 10, headless: a compositor without the layer shell,
// as GNOME is. A saver there is a full-screen window that covers the output (weston's own panel
// and background included); a settings panel is an ordinary window. One weston serves the suite.
#include "WaylandSaverTest.h"
#include "WestonServer.h"

#include <csignal>

namespace {

constexpr int32 kWidth = 1024;
constexpr int32 kHeight = 768;

class WestonTest : public WaylandSaverTest {
protected:
    static void SetUpTestSuite() { sServer = new WestonServer(kWidth, kHeight); }

    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }

    void SetUp() override
    {
        REQUIRE_COMPOSITOR(*sServer);
        ASSERT_TRUE(sServer->Running()) << "weston ended";
    }

    static WestonServer* sServer;
};

WestonServer* WestonTest::sServer = nullptr;

} // namespace

TEST_F(WestonTest, WithoutALayerShellAFullScreenWindowCoversTheOutput)
{
    for (const char* option : { "--fullscreen", "--monitor" }) {
        SCOPED_TRACE(option);
        std::vector<std::string> args { option };
        if (std::string(option) == "--monitor")
            args.push_back("0");
        std::unique_ptr<ChildProcess> saver = Start(*sServer, "save", args);
        const Image expected = expected_pattern(kWidth, kHeight);
        EXPECT_EQ(WaitForPicture([] { return sServer->Grab(); }, expected), std::nullopt);
        Terminate(*saver);
        EXPECT_EQ(first_difference(Image::Read(Snapshot()), expected), std::nullopt);
        EXPECT_TRUE(std::filesystem::exists(Settings()));
    }
}

TEST_F(WestonTest, ConfigIsAWindowOfItsOwnSize)
{
    std::unique_ptr<ChildProcess> config = Start(*sServer, "config", { "--size", "400x300" });
    // The panel's grey shows, and only in a window: the rest is weston's desktop.
    constexpr rgb_color grey = { 216, 216, 216, 255 };
    EXPECT_TRUE(WaitFor([] {
        Image shot = sServer->Grab();
        const size_t panel = count_pixels(shot, grey);
        return panel > 0 && panel < size_t(400 * 300);
    }));
    Terminate(*config);
    Image snapshot = Image::Read(Snapshot());
    EXPECT_EQ(snapshot.width, 400);
    EXPECT_EQ(snapshot.height, 300);
}

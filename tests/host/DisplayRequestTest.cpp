// What a run asks of its display, from its command line: which windows the user may resize, when
// input ends the run, and the title.
#include "DisplayRequestBuilder.h"
#include "ParsedOptions.h"

#include <gtest/gtest.h>

TEST(DisplayRequest, FollowsTheCommandLine)
{
    const struct {
        std::vector<std::string> args;
        HostMode mode;
        bool resizable;
        bool exitOnInput;
        bool rootWindow;
        std::optional<uint64> windowId;
    } cases[] = {
        { { "save" }, HostMode::save, true, true, false, std::nullopt },
        { { "config" }, HostMode::config, true, false, false, std::nullopt },
        { { "save", "--no-exit-on-input" }, HostMode::save, true, false, false, std::nullopt },
        // A settings panel is for the keyboard and mouse, whatever the options say.
        { { "config", "--no-exit-on-input" }, HostMode::config, true, false, false, std::nullopt },
        { { "save", "--window-id", "0x2a" }, HostMode::save, false, true, false, 42 },
        { { "config", "--window-id", "7" }, HostMode::config, false, false, false, 7 },
        { { "save", "--root" }, HostMode::save, false, true, true, std::nullopt },
        // The window named wins over the root window.
        { { "save", "-root", "--window-id", "0x2a" }, HostMode::save, false, true, false, 42 },
        { { "save", "--fullscreen" }, HostMode::save, false, true, false, std::nullopt },
        { { "save", "--span" }, HostMode::save, false, true, false, std::nullopt },
        // The backend makes a monitor's window borderless; the request leaves that to it.
        { { "save", "--monitor", "1" }, HostMode::save, true, true, false, std::nullopt },
        { { "save", "--headless", "--size", "320x200" }, HostMode::save, true, true, false,
            std::nullopt },
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        DisplayRequest request = make_display_request(parsed(c.args), "/lib/HostProbe.so");
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.resizable, c.resizable);
        EXPECT_EQ(request.exitOnInput, c.exitOnInput);
        EXPECT_EQ(request.rootWindow, c.rootWindow);
        EXPECT_EQ(request.windowId, c.windowId);
        // The icon is read from the file, not made here.
        EXPECT_TRUE(request.icon.empty());
        EXPECT_EQ(request.iconSide, 0);
    }
}

TEST(DisplayRequest, PassesThePlaceAndSizeOn)
{
    DisplayRequest plain = make_display_request(parsed({ "save" }), "HostProbe.so");
    EXPECT_FALSE(plain.sizeGiven);
    EXPECT_FALSE(plain.fullscreen || plain.span || plain.showFps);
    EXPECT_FALSE(plain.monitor);

    DisplayRequest sized
        = make_display_request(parsed({ "save", "--size", "320x200", "--fps" }), "HostProbe.so");
    EXPECT_TRUE(sized.sizeGiven);
    EXPECT_EQ(sized.width, 320);
    EXPECT_EQ(sized.height, 200);
    EXPECT_TRUE(sized.showFps);
    EXPECT_FALSE(sized.offset);

    DisplayRequest placed
        = make_display_request(parsed({ "save", "-geometry", "300x200-10+20" }), "HostProbe.so");
    EXPECT_TRUE(placed.sizeGiven);
    EXPECT_EQ(placed.width, 300);
    EXPECT_EQ(placed.height, 200);
    EXPECT_EQ(placed.offset, (WindowOffset { 10, 20, true, false }));

    EXPECT_TRUE(make_display_request(parsed({ "save", "--fullscreen" }), "a.so").fullscreen);
    EXPECT_TRUE(make_display_request(parsed({ "save", "--span" }), "a.so").span);
    EXPECT_EQ(make_display_request(parsed({ "save", "--monitor", "2" }), "a.so").monitor, 2);
}

TEST(DisplayRequest, TitleNamesTheAddonAndWhatItShows)
{
    const struct {
        const char* command;
        const char* path;
        const char* title;
    } cases[] = {
        { "save", "/usr/lib/saverhost/add-ons/OrrenKorve.so", "OrrenKorve - saverhost" },
        { "config", "/usr/lib/saverhost/add-ons/OrrenKorve.so", "OrrenKorve settings - saverhost" },
        { "save", "OrrenKorve.so", "OrrenKorve - saverhost" },
        // Only the last extension goes, and only from the file's name.
        { "save", "/tmp/my.savers/Stars.v2.so", "Stars.v2 - saverhost" },
        { "save", "/tmp/my.savers/Stars", "Stars - saverhost" },
        // A leading dot is part of the name.
        { "config", "/tmp/.hidden", ".hidden settings - saverhost" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(make_display_request(parsed({ c.command }), c.path).title, c.title);
    }
}

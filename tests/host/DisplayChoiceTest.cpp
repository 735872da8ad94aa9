// Where a run draws when it is not told --headless: only a missing DISPLAY (and WAYLAND_DISPLAY)
// means headless. A display that is set but cannot be opened, or a window to draw into with no
// display at all, is an error that says so, not a headless run that leaves the screen as it was.
#include "SaverhostFixture.h"

#include <chrono>
#include <cstdio>
#include <sys/stat.h>

namespace {

// A display number that -displayfd never hands out in practice, with no server behind it.
constexpr const char* kDeadDisplay = ":65123";

bool socket_exists(const std::string& display)
{
    struct stat st;
    return stat(("/tmp/.X11-unix/X" + display.substr(1)).c_str(), &st) == 0;
}

} // namespace

TEST_F(Saverhost, ASetButUnreachableDisplayIsAnError)
{
    ASSERT_FALSE(socket_exists(kDeadDisplay)) << kDeadDisplay << " has a server after all";
    const std::vector<std::vector<std::string>> cases = {
        { "save" },
        { "config" },
        { "save", "--window-id", "0x2a" },
        { "save", "-root" },
    };
    for (const std::vector<std::string>& extra : cases) {
        SCOPED_TRACE(extra.back());
        std::vector<std::string> args = extra;
        args.insert(args.end(), { "--duration", "0.2", "--settings", Settings(), HOST_PROBE });
        auto started = std::chrono::steady_clock::now();
        ChildResult r = Run(args, { { "DISPLAY", kDeadDisplay } });
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(r.err, std::string("saverhost: cannot open display ") + kDeadDisplay + "\n");
        EXPECT_FALSE(file_exists(Settings())) << "the add-on never ran";
    }
}

TEST_F(Saverhost, AWindowToDrawIntoWithoutADisplayIsAnError)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::map<std::string, std::optional<std::string>> env;
    } cases[] = {
        { "--window-id", { "--window-id", "0x2a" }, {} },
        { "-root", { "-root" }, {} },
        { "XSCREENSAVER_WINDOW", {}, { { "XSCREENSAVER_WINDOW", "0x2a" } } },
        { "-root with XSCREENSAVER_WINDOW", { "-root" }, { { "XSCREENSAVER_WINDOW", "42" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args { "save", "--duration", "0.2", "--settings", Settings() };
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(HOST_PROBE);
        ChildResult r = Run(args, c.env);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("without a display"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(Settings()));
    }

    // With no window asked for, no display still means headless, said on stderr.
    ChildResult r
        = Run({ "save", "--duration", "0.2", "--settings", Settings(), "-window", HOST_PROBE },
            { { "XSCREENSAVER_WINDOW", "0x2a" } });
    EXPECT_TRUE(ran_cleanly(r));
    EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
    EXPECT_TRUE(file_exists(Settings()));
}

TEST_F(Saverhost, NoDisplayRunsHeadlessAndSaysSoOnce)
{
    const std::string note
        = "saverhost: no display (DISPLAY and WAYLAND_DISPLAY are not set); running headless\n";
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::map<std::string, std::optional<std::string>> env;
        std::string err;
    } cases[] = {
        { "save, neither set", { "save" }, {}, note },
        { "config, neither set", { "config" }, {}, note },
        // An empty variable names no display.
        { "both empty", { "save" }, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }, note },
        // Asked for, headless needs no word, and a display that is set is not even tried.
        { "--headless", { "save", "--headless" }, { { "DISPLAY", kDeadDisplay } }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), { "--duration", "0.2", "--stats", "--settings", Settings() });
        args.push_back(HOST_PROBE);
        ChildResult r = Run(args, c.env);
        EXPECT_TRUE(ran_cleanly(r));
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.out.find("\"display\":\"headless\""), std::string::npos) << r.out;
        EXPECT_TRUE(file_exists(Settings()));
        std::remove(Settings().c_str());
    }
}

// SAVERHOST_DISPLAY names the kind of display; WAYLAND_DISPLAY alone is the compositor's, which
// has no other program's window to draw into; a compositor that is named but not there is an
// error, as an X display is.
TEST_F(Saverhost, TheDisplayKindCanBeForcedAndAWaylandDisplayMustAnswer)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::map<std::string, std::optional<std::string>> env;
        int status;
        std::string err;
    } cases[] = {
        { "SAVERHOST_DISPLAY=headless over a display", {},
            { { "SAVERHOST_DISPLAY", "headless" }, { "DISPLAY", kDeadDisplay },
                { "WAYLAND_DISPLAY", "saverhost-none" } },
            0, "" },
        { "SAVERHOST_DISPLAY of no kind", {}, { { "SAVERHOST_DISPLAY", "mir" } }, 1,
            "saverhost: SAVERHOST_DISPLAY must be wayland, x11 or headless, not 'mir'\n" },
        { "a compositor that is not there", {}, { { "WAYLAND_DISPLAY", "saverhost-none" } }, 1,
            "saverhost: cannot connect to Wayland display saverhost-none\n" },
        { "SAVERHOST_DISPLAY=wayland, none named", {}, { { "SAVERHOST_DISPLAY", "wayland" } }, 1,
            "saverhost: cannot connect to Wayland display wayland-0\n" },
        { "a compositor named, X11 asked for", {},
            { { "SAVERHOST_DISPLAY", "x11" }, { "DISPLAY", kDeadDisplay },
                { "WAYLAND_DISPLAY", "saverhost-none" } },
            1, std::string("saverhost: cannot open display ") + kDeadDisplay + "\n" },
        { "--window-id on Wayland alone", { "--window-id", "0x2a" },
            { { "WAYLAND_DISPLAY", "saverhost-none" } }, 1,
            "saverhost: cannot draw into another program's window on Wayland (--window-id, -root "
            "and XSCREENSAVER_WINDOW need an X display, and DISPLAY is not set)\n" },
        { "-root on Wayland alone", { "-root" }, { { "WAYLAND_DISPLAY", "saverhost-none" } }, 1,
            "saverhost: cannot draw into another program's window on Wayland (--window-id, -root "
            "and XSCREENSAVER_WINDOW need an X display, and DISPLAY is not set)\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args { "save", "--duration", "0.2", "--stats", "--settings",
            Settings() };
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(HOST_PROBE);
        ChildResult r = Run(args, c.env);
        EXPECT_EQ(r.exitStatus, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(file_exists(Settings()), c.status == 0);
        std::remove(Settings().c_str());
    }
}

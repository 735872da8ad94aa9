// What saverhost takes from the command line and the desktop to cover every monitor and to size
// its text on a HiDPI display: --monitor, --all-monitors and --scale; the command line of each
// monitor's saver; the display scale from Xft.dpi, GDK_SCALE and the display's DPI.
#include "ParsedOptions.h"
#include "SaverIndex.h"
#include "SaverSpawner.h"
#include "display/DisplayScale.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

} // namespace

TEST(DesktopOptions, MonitorAllMonitorsAndScale)
{
    HostOptions o = parsed({ "save", "--monitor", "0" });
    EXPECT_EQ(o.monitor, 0);
    EXPECT_FALSE(o.allMonitors);
    EXPECT_FALSE(o.scale);
    EXPECT_EQ(parsed({ "save", "--monitor=2" }).monitor, 2);
    // Anything that is not a number is an output's name, as compositors and RandR give them.
    for (const char* name : { "HDMI-A-1", "HEADLESS-2", "DP-1.8", "one" }) {
        HostOptions named = parsed({ "save", "--monitor", name });
        EXPECT_EQ(named.monitorName, name);
        EXPECT_FALSE(named.monitor);
    }
    // The last one given counts, number or name.
    EXPECT_EQ(parsed({ "save", "--monitor", "DP-1", "--monitor", "1" }).monitorName, "");
    EXPECT_TRUE(parsed({ "save", "--all-monitors" }).allMonitors);
    EXPECT_EQ(parsed({ "config", "--scale", "1.5" }).scale, 1.5);
    EXPECT_EQ(parsed({ "save", "--scale=2" }).scale, 2.0);

    const struct {
        std::vector<std::string> args;
        const char* reason;
    } rejected[] = {
        { { "save", "--monitor", "-1" }, "--monitor" },
        { { "save", "--monitor", "HDMI A" }, "--monitor" },
        { { "save", "--monitor", "-DP-1" }, "--monitor" },
        { { "save", "--monitor", "" }, "--monitor" },
        { { "save", "--monitor", std::string(64, 'a') }, "--monitor" },
        { { "save", "--monitor", "64" }, "--monitor" },
        { { "save", "--monitor", "00" }, "--monitor" },
        { { "save", "--monitor" }, "needs a value" },
        { { "save", "--all-monitors=yes" }, "takes no value" },
        { { "save", "--scale", "0.4" }, "--scale" },
        { { "save", "--scale", "9" }, "--scale" },
        { { "save", "--scale", "nan" }, "--scale" },
        { { "save", "--scale", "" }, "--scale" },
        { { "info", "--scale", "2" }, "does not apply" },
    };
    std::string usage = CommandLine::Usage();
    for (const char* word :
        { "--monitor", "--all-monitors", "--scale", "SAVERHOST_READ_ONLY_SETTINGS", "Xft.dpi" })
        EXPECT_NE(usage.find(word), std::string::npos) << word;

    for (const auto& c : rejected) {
        SCOPED_TRACE(joined(c.args));
        HostOptions options;
        std::string error;
        EXPECT_FALSE(CommandLine::Parse(c.args, &options, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(DesktopOptions, EachMonitorsSaverGetsItsMonitorAndFilesOfItsOwn)
{
    const struct {
        std::vector<std::string> args;
        int index;
        std::string expected;
    } cases[] = {
        { { "save", "--all-monitors", "a.so" }, 0, "save a.so --monitor 0" },
        { { "save", "--all-monitors", "--duration", "2", "a.so" }, 1,
            "save --duration 2 a.so --monitor 1" },
        { { "save", "--snapshot", "out/shot.png", "--all-monitors" }, 1,
            "save --snapshot out/shot.png --monitor 1 --snapshot out/shot-1.png" },
        { { "save", "--snapshot=shot", "--all-monitors" }, 0,
            "save --snapshot=shot --monitor 0 --snapshot shot-0" },
        { { "save", "--snapshot", "a.b/shot", "--all-monitors" }, 2,
            "save --snapshot a.b/shot --monitor 2 --snapshot a.b/shot-2" },
        // A leading dot starts a name, not an extension.
        { { "save", "--snapshot", "out/.shot", "--all-monitors" }, 1,
            "save --snapshot out/.shot --monitor 1 --snapshot out/.shot-1" },
        { { "save", "--all-monitors", "--record", "frames" }, 1,
            "save --record frames --monitor 1 --record frames/monitor-1" },
        { { "save", "--all-monitors", "--record", "frames/" }, 2,
            "save --record frames/ --monitor 2 --record frames/monitor-2" },
        // After "--" everything is the add-on, even a name that looks like the option.
        { { "save", "--all-monitors", "--", "--all-monitors" }, 0,
            "save --monitor 0 -- --all-monitors" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        HostOptions options = parsed(c.args);
        std::vector<std::string> child = SaverSpawner::ChildArguments(c.args, options, c.index);
        EXPECT_EQ(joined(child), c.expected);
        HostOptions childOptions = parsed(child);
        EXPECT_EQ(childOptions.monitor, c.index);
        EXPECT_FALSE(childOptions.allMonitors);
    }
}

TEST(DesktopOptions, EachOfTheSaversStartedTogetherSeesAClockOfItsOwn)
{
    const struct {
        const char* value; // null: unset
        std::optional<int32> index;
        bool warned;
    } cases[] = {
        { nullptr, std::nullopt, false },
        { "", std::nullopt, false },
        { "0", 0, false },
        { "1", 1, false },
        { "63", 63, false },
        { "64", 0, true },
        { "-1", 0, true },
        { "01", 0, true },
        { "one", 0, true },
        { " 1", 0, true },
        { "1 ", 0, true },
        { "999999999999", 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv(SaverIndex::kVariable, c.value, 1);
        else
            unsetenv(SaverIndex::kVariable);
        std::string warning;
        EXPECT_EQ(SaverIndex::FromEnvironment(&warning), c.index);
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
        if (c.warned) {
            EXPECT_NE(warning.find(SaverIndex::kVariable), std::string::npos) << warning;
        }
    }
    unsetenv(SaverIndex::kVariable);
    // The first saver, and one alone, see the system's clock; the others are hours apart, more
    // than any spread of their start times.
    EXPECT_EQ(SaverIndex::ClockOffset(0), 0);
    EXPECT_EQ(SaverIndex::ClockOffset(2), 7200);
    // An index given wins over the monitor a window lies on; without either, 0.
    EXPECT_EQ(SaverIndex::Choose(1, 3), 1);
    EXPECT_EQ(SaverIndex::Choose(0, 3), 0);
    EXPECT_EQ(SaverIndex::Choose(std::nullopt, 3), 3);
    EXPECT_EQ(SaverIndex::Choose(std::nullopt, std::nullopt), 0);
    EXPECT_EQ(SaverIndex::Choose(std::nullopt, SaverIndex::kMaxIndex + 1), 0);
    EXPECT_NE(CommandLine::Usage().find(SaverIndex::kVariable), std::string::npos);
}

TEST(DesktopOptions, DisplayScaleFromTheDesktop)
{
    EXPECT_EQ(DisplayScale::FromResources("Xft.dpi:\t192\n"), 2.0);
    EXPECT_EQ(
        DisplayScale::FromResources("*customization:\t-color\nXft.dpi:\t144\nXft.hinting:\t1\n"),
        1.5);
    EXPECT_EQ(DisplayScale::FromResources("Xft.dpi: 96"), 1.0);
    // The last entry wins, as in the resource database.
    EXPECT_EQ(DisplayScale::FromResources("Xft.dpi:\t96\nXft.dpi:\t192\n"), 2.0);
    for (const char* unusable : { "", "Xft.dpi:\n", "Xft.dpi:\tmany\n", "Xft.dpi:\t-96\n",
             "Xft.dpi:\t10000\n", "Xft.dpis:\t192\n", "Xft.antialias:\t1\n" })
        EXPECT_EQ(DisplayScale::FromResources(unusable), std::nullopt) << unusable;
    EXPECT_EQ(DisplayScale::FromResources(nullptr), std::nullopt);

    EXPECT_EQ(DisplayScale::FromGdkScale("2"), 2.0);
    EXPECT_EQ(DisplayScale::FromGdkScale("1"), 1.0);
    for (const char* unusable : { "", "0", "1.5", "two", "-2", "2x", "99" })
        EXPECT_EQ(DisplayScale::FromGdkScale(unusable), std::nullopt) << unusable;
    EXPECT_EQ(DisplayScale::FromGdkScale(nullptr), std::nullopt);

    // Measured DPIs: to the nearest half, never below 1.
    EXPECT_EQ(DisplayScale::FromDpi(92), 1.0);
    EXPECT_EQ(DisplayScale::FromDpi(72), 1.0);
    EXPECT_EQ(DisplayScale::FromDpi(109), 1.0);
    EXPECT_EQ(DisplayScale::FromDpi(163), 1.5);
    EXPECT_EQ(DisplayScale::FromDpi(282), 3.0);
    EXPECT_EQ(DisplayScale::FromDpi(0), std::nullopt);

    // Xft.dpi, then GDK_SCALE, then the DPI; 1 when nothing is known.
    EXPECT_EQ(DisplayScale::Choose(2.0, 3.0, 1.5), 2.0);
    EXPECT_EQ(DisplayScale::Choose(std::nullopt, 3.0, 1.5), 3.0);
    EXPECT_EQ(DisplayScale::Choose(std::nullopt, std::nullopt, 1.5), 1.5);
    EXPECT_EQ(DisplayScale::Choose(std::nullopt, std::nullopt, std::nullopt), 1.0);
}

// The daemon's settings file: what each line gives, the one-line error of each kind of bad line,
// and the words a lock command is split into.
#include "daemon/DaemonSettings.h"

#include "CommandLine.h"
#include "TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(DaemonSettings, NoFileGivesASaverAfterTenMinutesNoLockAndNoScreensOff)
{
    DaemonSettings settings;
    std::string error;
    ASSERT_TRUE(DaemonSettings::Load("/nonexistent/saverhost.conf", &settings, &error)) << error;
    EXPECT_EQ(settings.timeout, 600s);
    EXPECT_EQ(settings.lock, 0s);
    EXPECT_EQ(settings.off, 0s);
    EXPECT_EQ(settings.cycle, 0s);
    EXPECT_TRUE(settings.addon.empty());
}

TEST(DaemonSettings, EveryKeyWithCommentsAndBlankLines)
{
    const std::string text = "# the saver\n"
                             "\n"
                             "timeout = 90s\n"
                             "  addon=random  \n"
                             "cycle = 5\n"
                             "lock = 1h30m\n"
                             "lock-command = swaylock -f -c '00 00 ff' \"a\\\"b\" c\\ d\n"
                             "\t# indented comment\n"
                             "lock-wait = 20s\n"
                             "off = 2h\n"
                             "pace = 0.5\r\n";
    DaemonSettings settings;
    std::string error;
    ASSERT_TRUE(DaemonSettings::Parse(text, "f", &settings, &error)) << error;
    EXPECT_EQ(settings.timeout, 90s);
    EXPECT_EQ(settings.addon, "random");
    EXPECT_EQ(settings.cycle, 5min);
    EXPECT_EQ(settings.lock, 90min);
    EXPECT_EQ(settings.lockCommand,
        (std::vector<std::string> { "swaylock", "-f", "-c", "00 00 ff", "a\"b", "c d" }));
    EXPECT_EQ(settings.lockWait, 20s);
    EXPECT_EQ(settings.off, 2h);
    EXPECT_EQ(settings.pace, 0.5);

    // What --check prints reads back as the same settings.
    DaemonSettings again;
    ASSERT_TRUE(DaemonSettings::Parse(settings.Describe(), "check", &again, &error)) << error;
    EXPECT_EQ(again.Describe(), settings.Describe());
    EXPECT_EQ(again.lockCommand, settings.lockCommand);
}

TEST(DaemonSettings, ABadLineIsOneLineWithTheFileAndLineAndChangesNothing)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        { "timeout = 5m\ncolour = red\n", "saverhost.conf:2: unknown key 'colour'" },
        { "timeout = 5x\n",
            "saverhost.conf:1: 'timeout' wants a duration such as 90s, 5m or 1h, not '5x'" },
        { "lock = 30m1h\nlock-command = i3lock\n",
            "saverhost.conf:1: 'lock' wants a duration such as 90s, 5m or 1h, not '30m1h'" },
        { "off = -1\n",
            "saverhost.conf:1: 'off' wants a duration such as 90s, 5m or 1h, not '-1'" },
        { "off = 99999999999999999999h\n",
            "saverhost.conf:1: 'off' wants a duration such as 90s, 5m or 1h, not "
            "'99999999999999999999h'" },
        { "timeout = 0\n", "saverhost.conf:1: 'timeout' must be 1s or more" },
        { "\n\naddon =\n", "saverhost.conf:3: 'addon' has no value" },
        { "timeout = 1m\n# again\ntimeout = 2m\n",
            "saverhost.conf:3: 'timeout' is set again (first on line 1)" },
        { "addon = Orren\xff\n", "saverhost.conf:1: not UTF-8 text" },
        { "addon = \xc0\xaf\n", "saverhost.conf:1: not UTF-8 text" },
        { "timeout 5m\n", "saverhost.conf:1: wants 'key = value', not 'timeout 5m'" },
        { "lock-command = swaylock -c 'ff\n",
            "saverhost.conf:1: 'lock-command' has an unclosed quote or a backslash at its end" },
        { "lock = 5m\n", "saverhost.conf: 'lock' needs a 'lock-command' to run" },
        { "pace = fast\n", "saverhost.conf:1: 'pace' wants seconds from 0 to 3600, not 'fast'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DaemonSettings settings;
        settings.timeout = 42s;
        std::string error;
        EXPECT_FALSE(DaemonSettings::Parse(c.text, "saverhost.conf", &settings, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(settings.timeout, 42s);
    }
}

TEST(DaemonSettings, DurationsReadAndWrittenBack)
{
    const struct {
        const char* text;
        long long seconds;
        const char* written;
    } cases[] = {
        { "90s", 90, "1m30s" },
        { "5m", 300, "5m" },
        { "5", 300, "5m" },
        { "1h", 3600, "1h" },
        { "1h30m15s", 5415, "1h30m15s" },
        { "0", 0, "0" },
        { "2m0s", 120, "2m" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::chrono::seconds duration;
        ASSERT_TRUE(DaemonSettings::ParseDuration(c.text, &duration));
        EXPECT_EQ(duration.count(), c.seconds);
        EXPECT_EQ(DaemonSettings::FormatDuration(duration), c.written);
    }
    for (const char* bad : { "", "s", "1.5m", "1h30", "5 m", "m5", "1s1s", "+5", "1d" }) {
        std::chrono::seconds duration;
        EXPECT_FALSE(DaemonSettings::ParseDuration(bad, &duration)) << bad;
    }
}

// The commented example that ships reads as settings once its comments are taken away, and
// it, the manual page, the README and --help each name every key.
TEST(DaemonSettings, TheExampleTheManualPageAndTheReadmeNameEveryKey)
{
    const std::string example = read_file(EXAMPLE_SETTINGS);
    const std::string page = read_file(MAN_PAGE);
    const std::string readme = read_file(README);
    // The usage's lines joined, as the words read.
    std::string usage = CommandLine::Usage();
    std::replace(usage.begin(), usage.end(), '\n', ' ');
    ASSERT_FALSE(example.empty());
    std::string uncommented;
    for (std::string::size_type at = 0; at < example.size();) {
        std::string::size_type end = std::min(example.find('\n', at), example.size());
        const std::string line = example.substr(at, end - at);
        at = end + 1;
        // "#key = value" lines are settings; "# words" lines stay comments.
        uncommented
            += (line.size() > 1 && line[0] == '#' && line[1] != ' ' ? line.substr(1) : line) + "\n";
    }
    DaemonSettings settings;
    std::string error;
    EXPECT_TRUE(DaemonSettings::Parse(uncommented, "example", &settings, &error)) << error;
    const std::string daemon = page.substr(page.find(".SH DAEMON\n"));
    for (const std::string& key : DaemonSettings::Keys()) {
        EXPECT_NE(uncommented.find("\n" + key + " = "), std::string::npos) << key;
        std::string roff = key;
        for (std::string::size_type at = 0; (at = roff.find('-', at)) != std::string::npos; at += 2)
            roff.replace(at, 1, "\\-");
        EXPECT_NE(daemon.find(".TP\n.B " + roff + "\n"), std::string::npos) << key;
        EXPECT_NE(readme.find("| `" + key + "` |"), std::string::npos) << key;
        EXPECT_TRUE(usage.find(" " + key + ",") != std::string::npos
            || usage.find(" " + key + " ") != std::string::npos)
            << key;
    }
}

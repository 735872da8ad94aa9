#include "CommandLine.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct ParseCase {
    std::vector<std::string> args;
    std::function<bool(const HostOptions&)> check;
};

struct RejectCase {
    std::vector<std::string> args;
    // A piece of the one-line reason.
    std::string reason;
};

HostOptions parse_ok(const std::vector<std::string>& args)
{
    HostOptions options;
    std::string error;
    EXPECT_TRUE(CommandLine::Parse(args, &options, &error)) << error;
    return options;
}

} // namespace

TEST(CommandLine, AcceptsWhatUsersWrite)
{
    const ParseCase cases[] = {
        { { "save" },
            [](const HostOptions& o) {
                return o.command == HostCommand::save && o.addon.empty() && !o.sizeGiven
                    && !o.headless && !o.duration && o.recordIntervalMs == 100 && o.exitOnInput
                    && !o.windowId;
            } },
        { { "config", "TestModule" },
            [](const HostOptions& o) {
                return o.command == HostCommand::config && o.addon == "TestModule";
            } },
        { { "save", "--size", "320x200" },
            [](const HostOptions& o) { return o.sizeGiven && o.width == 320 && o.height == 200; } },
        { { "save", "--size=16384X1" },
            [](const HostOptions& o) { return o.width == 16384 && o.height == 1; } },
        { { "save", "--duration", "0" }, [](const HostOptions& o) { return o.duration == 0.0; } },
        { { "save", "--duration", "0.25" },
            [](const HostOptions& o) { return o.duration == 0.25; } },
        { { "save", "--duration=.5" }, [](const HostOptions& o) { return o.duration == 0.5; } },
        { { "save", "--duration", "3." }, [](const HostOptions& o) { return o.duration == 3.0; } },
        { { "save", "--record", "frames", "--record-interval", "40" },
            [](const HostOptions& o) {
                return o.recordDir == "frames" && o.recordIntervalMs == 40;
            } },
        { { "save", "--window-id", "0x1a00003" },
            [](const HostOptions& o) { return o.windowId == uint64(0x1a00003); } },
        { { "save", "--window-id", "12345" },
            [](const HostOptions& o) { return o.windowId == uint64(12345); } },
        { { "save", "--headless", "--stats", "--objects", "--fps", "--no-exit-on-input",
              "--fullscreen", "--span", "--snapshot", "s.png", "--settings", "x.settings", "a.so" },
            [](const HostOptions& o) {
                return o.headless && o.stats && o.objects && o.showFps && !o.exitOnInput
                    && o.fullscreen && o.span && o.snapshotPath == "s.png"
                    && o.settingsPath == "x.settings" && o.addon == "a.so";
            } },
        // The add-on may come before the options; "--" lets it start with a dash.
        { { "save", "./a.so", "--headless" },
            [](const HostOptions& o) { return o.addon == "./a.so" && o.headless; } },
        { { "save", "--", "-odd.so" }, [](const HostOptions& o) { return o.addon == "-odd.so"; } },
        { { "info", "--icons", "icons", "OrrenKorve" },
            [](const HostOptions& o) {
                return o.command == HostCommand::info && o.iconsDir == "icons"
                    && o.addon == "OrrenKorve";
            } },
        { { "--help" }, [](const HostOptions& o) { return o.command == HostCommand::help; } },
        { { "save", "--size", "bad", "--help" },
            [](const HostOptions& o) { return o.command == HostCommand::help; } },
        { { "--version" }, [](const HostOptions& o) { return o.command == HostCommand::version; } },
        // Paced by default; 0 is unpaced.
        { { "save" }, [](const HostOptions& o) { return o.paceSeconds == 6.0; } },
        { { "save", "--pace", "4.5" }, [](const HostOptions& o) { return o.paceSeconds == 4.5; } },
        { { "config", "--pace=0" }, [](const HostOptions& o) { return o.paceSeconds == 0.0; } },
    };
    for (const ParseCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_TRUE(c.check(parse_ok(c.args)));
    }
}

TEST(CommandLine, RejectsBadOptionsWithAReason)
{
    const RejectCase cases[] = {
        { {}, "no command" },
        { { "run" }, "unknown command" },
        { { "save", "--sizes", "1x1" }, "unknown option" },
        { { "save", "--size" }, "needs a value" },
        { { "save", "--size", "0x10" }, "--size" },
        { { "save", "--size", "10x0" }, "--size" },
        { { "save", "--size", "16385x10" }, "--size" },
        { { "save", "--size", "-5x10" }, "--size" },
        { { "save", "--size", "10x" }, "--size" },
        { { "save", "--size", "10" }, "--size" },
        { { "save", "--size", " 10x10" }, "--size" },
        { { "save", "--size", "10x10x10" }, "--size" },
        { { "save", "--size", "99999999999999999999x1" }, "--size" },
        { { "save", "--duration", "-1" }, "--duration" },
        { { "save", "--duration", "nan" }, "--duration" },
        { { "save", "--duration", "inf" }, "--duration" },
        { { "save", "--duration", "1e3" }, "--duration" },
        { { "save", "--duration", "0x10" }, "--duration" },
        { { "save", "--duration", "." }, "--duration" },
        { { "save", "--duration", "1.2.3" }, "--duration" },
        { { "save", "--duration", "" }, "--duration" },
        { { "save", "--duration", "99999999999" }, "--duration" },
        { { "save", "--record", "d", "--record-interval", "0" }, "--record-interval" },
        { { "save", "--record", "d", "--record-interval", "-3" }, "--record-interval" },
        { { "save", "--record", "d", "--record-interval", "5ms" }, "--record-interval" },
        { { "save", "--record-interval", "50" }, "needs --record" },
        { { "save", "--window-id", "0" }, "--window-id" },
        { { "save", "--window-id", "0x" }, "--window-id" },
        { { "save", "--window-id", "12ab" }, "--window-id" },
        { { "save", "--window-id", "0x1ffffffffffffffff" }, "--window-id" },
        { { "save", "--headless=yes" }, "takes no value" },
        { { "save", "a.so", "b.so" }, "more than one add-on" },
        { { "save", "--icons", "d" }, "does not apply" },
        { { "info", "--headless" }, "does not apply" },
        { { "save", "--snapshot=" }, "--snapshot" },
        { { "save", "--pace", "-1" }, "--pace" },
        { { "save", "--pace", "fast" }, "--pace" },
        { { "save", "--pace", "nan" }, "--pace" },
        { { "config", "--pace", "3601" }, "--pace" },
        { { "save", "--pace" }, "needs a value" },
        { { "info", "--pace", "1" }, "does not apply" },
    };
    for (const RejectCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        HostOptions options;
        std::string error;
        EXPECT_FALSE(CommandLine::Parse(c.args, &options, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(CommandLine, UsageNamesEveryCommandAndOption)
{
    std::string usage = CommandLine::Usage();
    for (const char* word :
        { "save", "config", "info", "--help", "--version", "--size", "--headless", "--duration",
            "--snapshot", "--record", "--record-interval", "--settings", "--stats", "--objects",
            "--fullscreen", "--window-id", "--span", "--fps", "--no-exit-on-input", "--icons",
            "--pace", "XSCREENSAVER_WINDOW", "SAVERHOST_STOP_TIMEOUT_MS" })
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

/*
 * Feeds lists of words to CommandLine::Parse and judges the outcome: accepted lists by the
 * HostOptions they fill, refused ones by the reason left in the error string. Both kinds are kept
 * in tables whose rows are independent, since every row gets its own options and error, so a row
 * can be added or moved freely. A limit is often pinned from both sides, with the last good value
 * in the table of accepted lists and the first bad one in the table of refusals, so a changed
 * limit means editing both. The help text is checked separately, against a list of words kept by
 * hand.
 */
#include "CommandLine.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A command line that must parse, with a test of the result. The test looks at just the fields its
// row is about, so a side effect on another field goes unnoticed unless some row names that field.
struct ParseCase {
    // The words after the program's name: the first is the command, or an option such as --help
    // that stands in for one. An empty list therefore means that no command was given.
    std::vector<std::string> args;
    // Answers with a plain bool, so a failure can't tell which of several joined conditions was
    // false; splitting a row narrows it down.
    std::function<bool(const HostOptions&)> check;
};

// A command line that must be refused. Where the reason is just an option's name, the row proves
// that the message names the option, not which rule the value broke.
struct RejectCase {
    std::vector<std::string> args;
    // A piece of the one-line reason.
    std::string reason;
};

// Parses a list that is expected to be good and returns the options by value. If Parse refuses it,
// the failure is recorded with Parse's reason and the options are still returned as they stand, so
// the caller's own check runs too and may report a second failure for the same row.
HostOptions parse_ok(const std::vector<std::string>& args)
{
    // New for each call, so nothing set by an earlier row can show up in this one.
    HostOptions options;
    std::string error;
    // EXPECT rather than ASSERT: GoogleTest's fatal assertions return without a value, which
    // doesn't compile in a function that returns HostOptions.
    EXPECT_TRUE(CommandLine::Parse(args, &options, &error)) << error;
    return options;
}

} // namespace

TEST(CommandLine, AcceptsWhatUsersWrite)
{
    // Pairs of rows show that a value may follow its option as the next word or after "=", as in
    // "--size 320x200" and "--size=16384X1". The second also fixes the largest width, 16384, and
    // the smallest height, 1; 16385 and 0 are among the refusals.
    const ParseCase cases[] = {
        { { "save" },
            [](const HostOptions& o) {
                // The state with no options at all: input ends the saver, and the recording
                // interval is already 100 although nothing is being recorded.
                return o.command == HostCommand::save && o.addon.empty() && !o.sizeGiven
                    && !o.headless && !o.duration && o.recordIntervalMs == 100 && o.exitOnInput
                    && !o.windowId;
            } },
        { { "config", "TestModule" },
            [](const HostOptions& o) {
                // The add-on's name is kept exactly as typed; no folder or suffix is added at this
                // stage.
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
                // The interval is accepted here because --record is present; the same option
                // without it is refused, even with a good number.
                return o.recordDir == "frames" && o.recordIntervalMs == 40;
            } },
        { { "save", "--window-id", "0x1a00003" },
            [](const HostOptions& o) { return o.windowId == uint64(0x1a00003); } },
        { { "save", "--window-id", "12345" },
            [](const HostOptions& o) { return o.windowId == uint64(12345); } },
        { { "save", "--headless", "--stats", "--objects", "--fps", "--no-exit-on-input",
              "--snapshot", "s.png", "--settings", "x.settings", "a.so" },
            [](const HostOptions& o) {
                // Many options in one list show that those with a value take just the next word:
                // "s.png" and "x.settings" go to their options, which leaves "a.so" as the add-on.
                // --no-exit-on-input is the one that turns a field off, as exitOnInput starts out
                // true.
                return o.headless && o.stats && o.objects && o.showFps && !o.exitOnInput
                    && o.snapshotPath == "s.png" && o.settingsPath == "x.settings"
                    && o.addon == "a.so";
            } },
        { { "save", "--fullscreen" }, [](const HostOptions& o) { return o.fullscreen; } },
        { { "save", "--span" }, [](const HostOptions& o) { return o.span; } },
        // What xscreensaver and xsecurelock hand their programs, with one dash or two.
        { { "save", "-root" },
            [](const HostOptions& o) { return o.root && !o.windowId && o.ignored.empty(); } },
        { { "save", "--root" }, [](const HostOptions& o) { return o.root; } },
        { { "save", "-window" }, [](const HostOptions& o) { return o.ownWindow; } },
        { { "save", "-window-id", "0x2a" },
            [](const HostOptions& o) { return o.windowId == uint64(42); } },
        { { "save", "-fps" }, [](const HostOptions& o) { return o.showFps; } },
        // The settings dialog's preview: the window id comes after --root, and wins.
        { { "save", "--root", "--window-id", "0x2a" },
            [](const HostOptions& o) { return o.root && o.windowId == uint64(42); } },
        { { "save", "-root", "-delay", "20000", "-install", "-visual", "TrueColor" },
            [](const HostOptions& o) { return o.root && o.ignored.size() == 3; } },
        { { "save", "--delay=0", "--visual=default" },
            [](const HostOptions& o) { return o.ignored.size() == 2; } },
        { { "save", "-mono" },
            [](const HostOptions& o) {
                // The entries of "ignored" are messages, not option names, and this row fixes the
                // wording. Values don't get entries of their own: "-delay 20000 -install -visual
                // TrueColor" is five words but gives three entries.
                return o.ignored
                    == std::vector<std::string> {
                           "-mono has no effect: the add-on draws in colour"
                       };
            } },
        // X programs' geometry: a size, a place, or both; a minus place counts from the far edge.
        { { "save", "-geometry", "640x480+10+20" },
            [](const HostOptions& o) {
                // The offset holds x, y and then one flag for each, true when that number was
                // written with a minus. Here both have a plus, so both flags are false.
                return o.sizeGiven && o.width == 640 && o.height == 480
                    && o.offset == WindowOffset { 10, 20, false, false };
            } },
        { { "save", "-geometry", "320X200" },
            [](const HostOptions& o) {
                // A size without a place leaves the offset unset, which differs from "+0+0", where
                // an offset of zero is present.
                return o.sizeGiven && o.width == 320 && o.height == 200 && !o.offset;
            } },
        { { "save", "--geometry=-0+5" },
            [](const HostOptions& o) {
                // The flag is what keeps "-0" apart from "+0": the number is 0 in both, so the
                // sign would be lost if it were stored in the number alone. A place without a size
                // leaves sizeGiven false.
                return !o.sizeGiven && o.offset == WindowOffset { 0, 5, true, false };
            } },
        { { "config", "-geometry", "=1x1-7-32767" },
            [](const HostOptions& o) {
                // A leading "=" is skipped, though "=" alone is refused. The distances are stored
                // without their sign, so "-7-32767" becomes 7 and 32767 with both flags true;
                // 32767 is the largest accepted, as "+32768+0" is refused.
                return o.width == 1 && o.height == 1
                    && o.offset == WindowOffset { 7, 32767, true, true };
            } },
        { { "save", "-window", "-geometry", "+0+0" },
            [](const HostOptions& o) { return o.ownWindow && o.offset.has_value(); } },
        // Parsed here; their effect is the display's and the add-on's.
        { { "save", "--monitor", "1", "--fullscreen" },
            [](const HostOptions& o) { return o.monitor == 1 && o.fullscreen; } },
        { { "save", "--all-monitors" }, [](const HostOptions& o) { return o.allMonitors; } },
        { { "config", "--scale", "1.5" }, [](const HostOptions& o) { return o.scale == 1.5; } },
        { { "save", "--pace", "0" }, [](const HostOptions& o) { return o.paceSeconds == 0.0; } },
        { { "save", "--pace=30" }, [](const HostOptions& o) { return o.paceSeconds == 30.0; } },
        { { "save" },
            [](const HostOptions& o) {
                // No monitor chosen has to stay distinct from monitor 0: --headless is accepted
                // alone but refused beside "--monitor 0", so 0 counts as a choice.
                return !o.root && !o.ownWindow && !o.monitor && !o.allMonitors && !o.scale;
            } },
        // The add-on may come before the options; "--" lets it start with a dash.
        { { "save", "./a.so", "--headless" },
            [](const HostOptions& o) { return o.addon == "./a.so" && o.headless; } },
        { { "save", "--", "-odd.so" }, [](const HostOptions& o) { return o.addon == "-odd.so"; } },
        { { "info", "--icons", "icons", "OrrenKorve" },
            [](const HostOptions& o) {
                // --icons takes "icons" as its folder and the word after it is the add-on. The
                // option belongs to this command; "save" refuses it.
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
        // Adds the joined words to any failure reported until the end of this pass of the loop,
        // including one raised inside parse_ok; without it a failure wouldn't tell which row it
        // came from.
        SCOPED_TRACE(joined);
        EXPECT_TRUE(c.check(parse_ok(c.args)));
    }
}

TEST(CommandLine, RejectsBadOptionsWithAReason)
{
    // The numeric rows hold spellings that the C library's strtod would take, such as "nan",
    // "inf", "1e3" and "0x10", so durations must be plain decimals. In a size, "0x10" is no
    // hexadecimal number but a width of 0 and a height of 10. The window id "0x1ffffffffffffffff"
    // has 17 hexadecimal digits and doesn't fit in 64 bits. In the rows that join two options each
    // is valid alone, so the refusal has to come from comparing them.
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
        { { "--version", "extra" }, "--version takes nothing" },
        // Single dashes are for xscreensaver's options only.
        { { "save", "-headless" }, "unknown option '-headless'" },
        { { "save", "-delay", "soon" }, "--delay" },
        { { "save", "-visual=" }, "--visual" },
        { { "save", "--monitor", "-1" }, "--monitor" },
        { { "save", "--monitor", "256" }, "--monitor" },
        { { "save", "--scale", "0" }, "--scale" },
        { { "save", "--scale", "11" }, "--scale" },
        // Two places for the picture, or two ways of covering the screens.
        { { "save", "--headless", "--window-id", "0x2a" }, "--headless and --window-id" },
        { { "save", "-root", "--headless" }, "--headless and -root" },
        { { "save", "--headless", "-window" }, "--headless and -window" },
        { { "save", "--headless", "--fullscreen" }, "cannot be used together" },
        { { "save", "--headless", "--monitor", "0" }, "cannot be used together" },
        { { "save", "--span", "--fullscreen" }, "--span and --fullscreen" },
        { { "save", "--monitor", "1", "--span" }, "--span and --monitor" },
        { { "save", "--span", "--all-monitors" }, "cannot be used together" },
        { { "save", "--monitor", "1", "--all-monitors" }, "cannot be used together" },
        { { "save", "-window", "-window-id", "7" }, "-window and -window-id" },
        { { "save", "-window", "-root" }, "cannot be used together" },
        { { "save", "--window-id", "7", "--fullscreen" }, "cannot be used together" },
        { { "save", "-root", "--span" }, "cannot be used together" },
        { { "save", "--all-monitors", "--root" }, "cannot be used together" },
        { { "save", "-geometry", "" }, "--geometry" },
        { { "save", "-geometry", "640" }, "--geometry" },
        { { "save", "-geometry", "640x" }, "--geometry" },
        { { "save", "-geometry", "0x480" }, "--geometry" },
        { { "save", "-geometry", "16385x10" }, "--geometry" },
        { { "save", "-geometry", "640x480+10" }, "--geometry" },
        { { "save", "-geometry", "+10+20+30" }, "--geometry" },
        { { "save", "-geometry", "+32768+0" }, "--geometry" },
        { { "save", "-geometry", "10x10 +1+1" }, "--geometry" },
        { { "save", "-geometry", "=" }, "--geometry" },
        { { "save", "-geometry" }, "needs a value" },
        { { "save", "-geometry", "10x10", "--size", "20x20" }, "-geometry and --size" },
        { { "save", "-geometry", "+0+0", "--fullscreen" }, "cannot be used together" },
        { { "save", "-root", "-geometry", "+0+0" }, "cannot be used together" },
        { { "save", "--headless", "-geometry", "10x10" }, "cannot be used together" },
        { { "save", "-mono=1" }, "takes no value" },
        { { "save", "--pace", "-1" }, "--pace" },
        { { "save", "--pace", "fast" }, "--pace" },
        { { "save", "--pace", "nan" }, "--pace" },
        { { "save", "--pace", "30.5" }, "--pace" },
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
        // Declared inside the loop so that a reason left by the previous row can't satisfy the
        // search below.
        std::string error;
        // Not fatal, so one row that is wrongly accepted doesn't hide the results of the rows
        // after it.
        EXPECT_FALSE(CommandLine::Parse(c.args, &options, &error));
        // A search for a piece of the text lets the rest of the message be reworded without
        // touching the table.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Not even a final line end is allowed in the reason, so whoever prints it has to add one.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(CommandLine, UsageNamesEveryCommandAndOption)
{
    std::string usage = CommandLine::Usage();
    // Nothing ties this list to the parser, so a new option has to be added here by hand to be
    // covered. Words are searched for as plain text, so "--record" is also found within
    // "--record-interval". The last three entries are not options: DISPLAY, for one, is the
    // environment variable that tells X programs which display to use.
    for (const char* word : { "save", "config", "info", "--help", "--version", "--size",
             "--headless", "--duration", "--snapshot", "--record", "--record-interval",
             "--settings", "--stats", "--objects", "--fullscreen", "--window-id", "--span", "--fps",
             "--no-exit-on-input", "--icons", "--root", "--window", "--delay", "--install",
             "--visual", "--mono", "--geometry", "--monitor", "--all-monitors", "--scale", "--pace",
             "DISPLAY", "XSCREENSAVER_WINDOW", "SAVERHOST_STOP_TIMEOUT_MS" })
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

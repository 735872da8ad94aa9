#include "CommandLine.h"

#include "UsageTables.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Compares characters directly, so the locale plays no part; a sign, a space or a point fails, and
// so does the empty string.
bool all_digits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A decimal integer in [min, max]; no sign, no spaces, no other base.
bool parse_integer(const std::string& text, int64 min, int64 max, int64* value)
{
    // 18 digits stay below 10^18, which a signed 64-bit integer holds, so strtoll cannot overflow
    // and errno needs no look. Leading zeros count towards the 18.
    if (!all_digits(text) || text.size() > 18)
        return false;
    int64 v = std::strtoll(text.c_str(), nullptr, 10);
    // Both bounds are inclusive, and `value` keeps its old content on failure.
    if (v < min || v > max)
        return false;
    *value = v;
    return true;
}

// The lower bound of 1 is what refuses "0" for sizes and intervals.
bool parse_positive(const std::string& text, int64 max, int64* value)
{
    return parse_integer(text, 1, max, value);
}

// Plain decimals only: digits with at most one point. strtod alone would also take "inf", "nan",
// hexadecimal floats and leading spaces.
bool parse_decimal(const std::string& text, double max, double* result)
{
    // Tracked apart from the point so that "." alone and the empty string fail, while "5." and
    // ".5" pass.
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digit)
        return false;
    // strtod sets errno on a range error but never clears it, so a leftover value would make a
    // good number look bad.
    errno = 0;
    double value = std::strtod(text.c_str(), nullptr);
    // The loop above puts no limit on length, so several hundred digits can still overflow; strtod
    // then reports ERANGE and returns infinity. The upper bound itself is accepted.
    if (errno != 0 || !std::isfinite(value) || value < 0 || value > max)
        return false;
    *result = value;
    return true;
}

// Gives false in every case, so a caller can report and leave in one statement; with a null
// `error` the message is dropped.
bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// The usage's lines are at most this wide.
constexpr size_t kUsageWidth = 80;

// `text` after `line`, its words wrapped at kUsageWidth, continuation lines indented by `indent`.
std::string wrapped(std::string line, const std::string& text, size_t indent)
{
    // Holds the finished lines, while `line` is the one still being filled.
    std::string out;
    // True while the current line has no word of `text` yet. It keeps a space from being put
    // before the first word, and lets a word wider than the line stand there instead of breaking
    // again before it.
    bool empty = true;
    for (std::string::size_type at = 0; at < text.size();) {
        // After the last word find gives npos, which min turns into the text's length; `at` then
        // lands one past the end and the loop stops.
        std::string::size_type end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // Two spaces in a row yield an empty word, so runs of spaces shrink to one.
        if (word.empty())
            continue;
        // The 1 is the joining space: with 77 characters on the line a two-letter word makes 80
        // and stays, a three-letter word makes 81 and wraps.
        if (!empty && line.size() + 1 + word.size() > kUsageWidth) {
            out += line + "\n";
            line.assign(indent, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + "\n";
}

// A row of a two-column list: `left`, then `text` from `column` on (after two spaces when `left`
// reaches into the column).
std::string usage_row(std::string left, const std::string& text, size_t column)
{
    // With column 25, "  --record-interval MS" has 22 characters, and 24 is not above 25, so it is
    // padded to 25. A `left` of 24 characters would grow to 26 and push its first line of text one
    // place right.
    left.resize(left.size() + 2 > column ? left.size() + 2 : column, ' ');
    return wrapped(left, text, column);
}

// Which commands an option or a usage section belongs to.
enum : uint32 {
    kSave = 1 << 0,
    kConfig = 1 << 1,
    kInfo = 1 << 2,
    kList = 1 << 3,
    kDaemon = 1 << 4,
    // The requests to a running daemon, which take nothing.
    kRequest = 1 << 5,
    kRun = kSave | kConfig,
};

// Ties the word typed on the command line to its enum value and to the bit that options are
// checked against.
struct CommandSpec {
    const char* name;
    HostCommand command;
    uint32 mask;
    // Its line in the usage, after "saverhost ".
    const char* synopsis;
};

constexpr CommandSpec kCommands[] = {
    { "save", HostCommand::save, kSave, "save   [options] [ADDON]      run the saver in a window" },
    { "config", HostCommand::config, kConfig,
        "config [options] [ADDON]      open the module's settings panel" },
    { "info", HostCommand::info, kInfo,
        "info   [--icons DIR] [ADDON]  print the add-on's metadata" },
    { "list", HostCommand::list, kList,
        "list                          list the add-ons in the search folders" },
    { "daemon", HostCommand::daemon, kDaemon,
        "daemon [--check]              be the session's screen saver" },
    { "activate", HostCommand::activate, kRequest,
        "activate                      ask the daemon to start the saver now" },
    { "deactivate", HostCommand::deactivate, kRequest,
        "deactivate                    end the saver, as a key would" },
    { "lock", HostCommand::lock, kRequest, "lock                          lock the screen now" },
    { "status", HostCommand::status, kRequest,
        "status                        what the daemon does, and who keeps the saver off" },
};

// What the apply functions may change. `options` refers to Parse's local copy, so a value stored
// before a later error never reaches the caller. `intervalGiven` is needed because
// recordIntervalMs starts at 100, and its value cannot tell whether the option was used.
struct ParseState {
    HostOptions& options;
    bool intervalGiven = false;
};

// Stores the option's value; false with `error` set when the value is bad.
using ApplyOption = bool (*)(const std::string& value, ParseState& state, std::string* error);

struct OptionSpec {
    // As the usage shows it, and as the contradiction rules name it.
    const char* name;
    // The value's name in the usage; null when the option takes none.
    const char* argument;
    // Parse accepts an option when any bit matches, but Usage lists a row only when its mask
    // equals kRun or kInfo exactly. A row with another combination would work and yet be absent
    // from the usage.
    uint32 commands;
    // xscreensaver's hacks take their options with one dash: "-root" as well as "--root".
    bool singleDash;
    // The usage's text, which the usage wraps.
    const char* help;
    // Options without an argument get an empty string here. Their functions often return the
    // assignment itself, as in `return s.options.headless = true`, which stores the flag and
    // reports success together.
    ApplyOption apply;
};

// The one list of options: the parser, the contradiction rules and the usage all read it. A new
// option is a row here (in the order the usage lists it), a field in HostOptions, pairs in
// kConflicts when it excludes others, and its entries in the manual page and the README, which a
// test holds to this table; a new command is a row in kCommands with a bit of its own.
const OptionSpec kOptions[] = {
    { "--size", "WxH", kRun, false,
        "the window's content in pixels (800x600 on screen, 640x480 headless)",
        [](const std::string& v, ParseState& s, std::string* e) {
            if (!CommandLine::ParseSize(v, &s.options.width, &s.options.height)) {
                return fail(e,
                    "--size wants WIDTHxHEIGHT, each from 1 to "
                        + std::to_string(CommandLine::kMaxSide) + ", not '" + v + "'");
            }
            s.options.sizeGiven = true;
            return true;
        } },
    { "--geometry", "WxH+X+Y", kRun, true,
        "the size and place of its own window, as X programs take them (640x480, +0+0, "
        "640x480-0+0)",
        [](const std::string& v, ParseState& s, std::string* e) {
            WindowGeometry geometry;
            if (!WindowGeometry::Parse(v, CommandLine::kMaxSide, &geometry)) {
                return fail(e,
                    "--geometry wants WIDTHxHEIGHT, +X+Y or both (X and Y may be -N, from the "
                    "right and bottom), not '"
                        + v + "'");
            }
            // The height is read on the strength of the width alone, so this relies on
            // WindowGeometry setting both or neither. With only a place given, such as "+10+10",
            // the size fields and sizeGiven stay as they were.
            if (geometry.width) {
                s.options.width = *geometry.width;
                s.options.height = *geometry.height;
                s.options.sizeGiven = true;
            }
            s.options.offset = geometry.offset;
            return true;
        } },
    { "--headless", nullptr, kRun, false, "no display",
        [](const std::string&, ParseState& s, std::string*) { return s.options.headless = true; } },
    { "--duration", "SECONDS", kRun, false, "run that long, then stop and exit",
        [](const std::string& v, ParseState& s, std::string* e) {
            double seconds;
            if (!CommandLine::ParseSeconds(v, &seconds))
                return fail(e, "--duration wants a decimal number of seconds, not '" + v + "'");
            s.options.duration = seconds;
            return true;
        } },
    { "--snapshot", "FILE.png", kRun, false, "write the window's pixels just before stopping",
        [](const std::string& v, ParseState& s, std::string* e) {
            if (v.empty())
                return fail(e, "--snapshot wants a file name");
            s.options.snapshotPath = v;
            return true;
        } },
    { "--record", "DIR", kRun, false, "write numbered PNG frames while running",
        [](const std::string& v, ParseState& s, std::string* e) {
            if (v.empty())
                return fail(e, "--record wants a folder");
            s.options.recordDir = v;
            return true;
        } },
    { "--record-interval", "MS", kRun, false, "time between recorded frames (default 100)",
        [](const std::string& v, ParseState& s, std::string* e) {
            if (!CommandLine::ParseInterval(v, &s.options.recordIntervalMs)) {
                return fail(e,
                    "--record-interval wants milliseconds from 1 to "
                        + std::to_string(CommandLine::kMaxRecordInterval) + ", not '" + v + "'");
            }
            s.intervalGiven = true;
            return true;
        } },
    { "--settings", "FILE", kRun, false,
        "where the settings live (default $XDG_CONFIG_HOME/saverhost/ADDON.so.settings)",
        [](const std::string& v, ParseState& s, std::string* e) {
            if (v.empty())
                return fail(e, "--settings wants a file name");
            // A path without a file's name ("dir/") names a folder, never a file to replace.
            if (!std::filesystem::path(v).has_filename())
                return fail(e, "--settings wants a file name, not a folder: '" + v + "'");
            s.options.settingsPath = v;
            return true;
        } },
    { "--stats", nullptr, kRun, false, "print run statistics as one JSON line at exit",
        [](const std::string&, ParseState& s, std::string*) { return s.options.stats = true; } },
    { "--objects", nullptr, kRun, false, "print the live threads and semaphores at exit",
        [](const std::string&, ParseState& s, std::string*) { return s.options.objects = true; } },
    { "--fullscreen", nullptr, kRun, false,
        "cover the primary display (on Wayland, the compositor's choice)",
        [](const std::string&, ParseState& s, std::string*) {
            return s.options.fullscreen = true;
        } },
    { "--span", nullptr, kRun, false, "cover all displays with one window",
        [](const std::string&, ParseState& s, std::string*) { return s.options.span = true; } },
    { "--monitor", "N|NAME", kRun, false,
        "cover monitor N (0 is the first, as xrandr or the compositor lists them), or the one "
        "named NAME (HDMI-A-1)",
        [](const std::string& v, ParseState& s, std::string* e) {
            int64 n;
            // Numbers as xrandr lists them (no leading zeros); anything else is a name.
            if (all_digits(v)) {
                if ((v.size() > 1 && v[0] == '0')
                    || !parse_integer(v, 0, CommandLine::kMaxMonitor, &n)) {
                    return fail(e,
                        "--monitor wants a monitor number from 0 to "
                            + std::to_string(CommandLine::kMaxMonitor) + ", not '" + v + "'");
                }
                s.options.monitor = int32(n);
                s.options.monitorName.clear();
                return true;
            }
            if (!CommandLine::IsMonitorName(v)) {
                return fail(e,
                    "--monitor wants a monitor number from 0 to "
                        + std::to_string(CommandLine::kMaxMonitor)
                        + " or a monitor's name (letters, digits, '-', '_', '.', ':'), not '" + v
                        + "'");
            }
            s.options.monitorName = v;
            s.options.monitor.reset();
            return true;
        } },
    { "--all-monitors", nullptr, kRun, false, "a saver on every monitor, each with its own picture",
        [](const std::string&, ParseState& s, std::string*) {
            return s.options.allMonitors = true;
        } },
    { "--scale", "F", kRun, false,
        "device pixels per point of the default font (0.5 to 8; default: Xft.dpi / 96, else "
        "GDK_SCALE, else the display's DPI / 96; 1 headless)",
        [](const std::string& v, ParseState& s, std::string* e) {
            double scale;
            if (!parse_decimal(v, CommandLine::kMaxScale, &scale) || scale < CommandLine::kMinScale)
                return fail(e, "--scale wants a decimal number from 0.5 to 8, not '" + v + "'");
            s.options.scale = scale;
            return true;
        } },
    { "--pace", "SECONDS", kRun, false,
        "how long a picture takes to sweep across (default 6; 0 draws as fast as the machine can)",
        [](const std::string& v, ParseState& s, std::string* e) {
            double seconds;
            if (!parse_decimal(v, CommandLine::kMaxPace, &seconds)) {
                return fail(e,
                    "--pace wants seconds from 0 to " + std::to_string(int(CommandLine::kMaxPace))
                        + ", not '" + v + "'");
            }
            s.options.paceSeconds = seconds;
            return true;
        } },
    { "--window-id", "ID", kRun, true,
        "draw into an existing X11 window (decimal or 0x hex; also taken from "
        "XSCREENSAVER_WINDOW)",
        [](const std::string& v, ParseState& s, std::string* e) {
            uint64 id;
            if (!CommandLine::ParseWindowId(v, &id))
                return fail(
                    e, "--window-id wants a window id (decimal or 0x hex), not '" + v + "'");
            s.options.windowId = id;
            return true;
        } },
    { "--root", nullptr, kRun, true,
        "draw into the window XSCREENSAVER_WINDOW names, else the root window",
        [](const std::string&, ParseState& s, std::string*) { return s.options.root = true; } },
    { "--window", nullptr, kRun, true, "a window of its own, even when XSCREENSAVER_WINDOW is set",
        [](const std::string&, ParseState& s, std::string*) {
            return s.options.ownWindow = true;
        } },
    { "--fps", nullptr, kRun, true, "show the frame rate in a corner of the window",
        [](const std::string&, ParseState& s, std::string*) { return s.options.showFps = true; } },
    { "--delay", "USECONDS", kRun, true, "accepted for xscreensaver; the add-on keeps its own time",
        [](const std::string& v, ParseState& s, std::string* e) {
            int64 ignored;
            if (!parse_integer(v, 0, 1000000000, &ignored))
                return fail(e, "--delay wants microseconds, not '" + v + "'");
            s.options.ignored.push_back("-delay has no effect: the add-on keeps its own time");
            return true;
        } },
    { "--install", nullptr, kRun, true, "accepted for xscreensaver; no colormap to install",
        [](const std::string&, ParseState& s, std::string*) {
            s.options.ignored.push_back("-install has no effect: there is no colormap to install");
            return true;
        } },
    { "--visual", "VISUAL", kRun, true, "accepted for xscreensaver; the display picks the visual",
        [](const std::string& v, ParseState& s, std::string* e) {
            if (v.empty())
                return fail(e, "--visual wants a visual's name");
            s.options.ignored.push_back("-visual has no effect: the display picks the visual");
            return true;
        } },
    { "--mono", nullptr, kRun, true, "accepted for xscreensaver; the add-on draws in colour",
        [](const std::string&, ParseState& s, std::string*) {
            s.options.ignored.push_back("-mono has no effect: the add-on draws in colour");
            return true;
        } },
    { "--no-exit-on-input", nullptr, kRun, false, "keys and mouse do not end a save run",
        [](const std::string&, ParseState& s, std::string*) {
            s.options.exitOnInput = false;
            return true;
        } },
    { "--icons", "DIR", kInfo, false, "also write the add-on's icons into DIR as PNG files",
        [](const std::string& v, ParseState& s, std::string* e) {
            if (v.empty())
                return fail(e, "--icons wants a folder");
            s.options.iconsDir = v;
            return true;
        } },
    { "--check", nullptr, kDaemon, false,
        "read the settings file, print the settings in effect and exit (2 when a line is bad)",
        [](const std::string&, ParseState& s, std::string*) { return s.options.check = true; } },
};

// Pairs that cannot both hold: each names a place for the picture, or two that exclude each other.
struct Conflict {
    // Both strings must be spelled exactly as in kOptions, with two dashes, since Parse compares
    // them with the row's name; a misspelled one would never match. Which comes first only decides
    // the order in the message.
    const char* first;
    const char* second;
};

// A pair that is not listed is accepted, for example --fullscreen with --monitor, or --window with
// --geometry. Each pair is needed in one order only, because Parse looks both options up
// regardless of their position on the line.
constexpr Conflict kConflicts[] = {
    { "--geometry", "--size" },
    { "--geometry", "--headless" },
    { "--geometry", "--window-id" },
    { "--geometry", "--root" },
    { "--geometry", "--fullscreen" },
    { "--geometry", "--span" },
    { "--geometry", "--monitor" },
    { "--geometry", "--all-monitors" },
    { "--headless", "--window-id" },
    { "--headless", "--root" },
    { "--headless", "--window" },
    { "--headless", "--fullscreen" },
    { "--headless", "--span" },
    { "--headless", "--monitor" },
    { "--headless", "--all-monitors" },
    { "--span", "--fullscreen" },
    { "--span", "--monitor" },
    { "--span", "--all-monitors" },
    { "--monitor", "--all-monitors" },
    { "--window", "--window-id" },
    { "--window", "--root" },
    { "--window-id", "--fullscreen" },
    { "--window-id", "--span" },
    { "--window-id", "--monitor" },
    { "--window-id", "--all-monitors" },
    { "--root", "--fullscreen" },
    { "--root", "--span" },
    { "--root", "--monitor" },
    { "--root", "--all-monitors" },
};

// The option `arg` names ("--size", "-root"), or null.
const OptionSpec* find_option(const std::string& arg)
{
    for (const OptionSpec& option : kOptions) {
        // Adding 1 to the name skips its first dash, so "--root" also matches "-root". "-size"
        // finds nothing, because its row does not allow the short form.
        if (arg == option.name || (option.singleDash && arg == option.name + 1))
            return &option;
    }
    return nullptr;
}

const CommandSpec* find_command(const std::string& name)
{
    for (const CommandSpec& command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

} // namespace

// "HDMI-A-1" passes and "-1" fails on its first character. The casts to unsigned char are
// required, as isalnum is undefined for negative char values.
bool CommandLine::IsMonitorName(const std::string& text)
{
    if (text.empty() || text.size() > kMaxMonitorName
        || !std::isalnum(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'
            || c == ':';
    });
}

bool CommandLine::ParseSize(const std::string& text, int32* width, int32* height)
{
    // Splits at the first x of either case. In "800x600x2" the height becomes "600x2", which is
    // refused for its letter, and "x600" fails on an empty width.
    std::string::size_type x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    int64 w, h;
    // Both halves are parsed before either is stored, so a bad height leaves the caller's width
    // alone. kMaxSide keeps the casts to int32 lossless.
    if (!parse_positive(text.substr(0, x), kMaxSide, &w)
        || !parse_positive(text.substr(x + 1), kMaxSide, &h))
        return false;
    *width = int32(w);
    *height = int32(h);
    return true;
}

// Zero is a valid duration, and kMaxDuration itself is still accepted.
bool CommandLine::ParseSeconds(const std::string& text, double* seconds)
{
    return parse_decimal(text, kMaxDuration, seconds);
}

// Takes 1 to 3600000 milliseconds, which fits an int32.
bool CommandLine::ParseInterval(const std::string& text, int32* milliseconds)
{
    int64 value;
    if (!parse_positive(text, kMaxRecordInterval, &value))
        return false;
    *milliseconds = int32(value);
    return true;
}
bool CommandLine::ParseWindowId(const std::string& text, uint64* id)
{
    std::string digits = text;
    int base = 10;
    // A bare "0x" has only two characters, so it keeps base 10 and then fails on its x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    // The largest 64-bit number, 18446744073709551615, has 20 digits; longer texts are refused
    // outright, even if zeros pad them.
    if (digits.empty() || digits.size() > 20)
        return false;
    // strtoull would by itself skip spaces, take a minus sign and wrap the number round, or accept
    // a second "0x" in base 16, so each character is checked first.
    for (char c : digits) {
        bool ok = (c >= '0' && c <= '9')
            || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!ok)
            return false;
    }
    // Twenty digits can still be too many, as in 99999999999999999999; only ERANGE tells that
    // apart from a real maximum, hence the reset before the call.
    errno = 0;
    unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
    // No window has id 0.
    if (errno != 0 || value == 0)
        return false;
    *id = value;
    return true;
}

bool CommandLine::Parse(
    const std::vector<std::string>& args, HostOptions* options, std::string* error)
{
    HostOptions o;
    if (args.empty())
        return fail(error, "no command given");

    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        o.command = HostCommand::help;
        *options = o;
        return true;
    }
    if (command == "--version") {
        if (args.size() > 1)
            return fail(error, "--version takes nothing after it, not '" + args[1] + "'");
        o.command = HostCommand::version;
        *options = o;
        return true;
    }
    const CommandSpec* chosen = find_command(command);
    if (chosen == nullptr)
        return fail(error, "unknown command '" + command + "'");
    o.command = chosen->command;

    // Asking for help wins over any mistake beside it.
    for (size_t i = 1; i < args.size() && args[i] != "--"; i++) {
        if (args[i] == "--help" || args[i] == "-h") {
            *options = HostOptions();
            options->command = HostCommand::help;
            return true;
        }
    }

    if ((chosen->mask & (kList | kRequest)) != 0 && args.size() > 1)
        return fail(error, "'" + command + "' takes no options and no add-on ('" + args[1] + "')");

    ParseState state { o };
    // The options given, by the name the usage shows, with the spelling used.
    std::vector<std::pair<const char*, std::string>> given;
    bool addonGiven = false;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); i++) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (chosen->mask == kDaemon)
                return fail(
                    error, "'daemon' takes its add-on from its settings file, not '" + arg + "'");
            if (addonGiven)
                return fail(error, "more than one add-on given ('" + o.addon + "', '" + arg + "')");
            if (arg.empty())
                return fail(error, "the add-on name is empty");
            o.addon = arg;
            addonGiven = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        std::string::size_type equals = arg.find('=');
        if (equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }
        const OptionSpec* option = find_option(name);
        if (option == nullptr)
            return fail(error, "unknown option '" + name + "'");
        if ((option->commands & chosen->mask) == 0)
            return fail(error, "option '" + name + "' does not apply to '" + command + "'");
        if (option->argument != nullptr) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    return fail(error, "option '" + name + "' needs a value");
                value = args[++i];
            }
        } else if (inlineValue) {
            return fail(error, "option '" + name + "' takes no value");
        }
        if (!option->apply(value, state, error))
            return false;
        given.emplace_back(option->name, name);
    }
    if (state.intervalGiven && o.recordDir.empty())
        return fail(error, "--record-interval needs --record");

    auto spelling = [&given](const char* option) -> const std::string* {
        for (const auto& [name, as] : given) {
            if (std::strcmp(name, option) == 0)
                return &as;
        }
        return nullptr;
    };
    for (const Conflict& conflict : kConflicts) {
        const std::string* first = spelling(conflict.first);
        const std::string* second = spelling(conflict.second);
        if (first && second)
            return fail(error, *first + " and " + *second + " cannot be used together");
    }

    *options = o;
    return true;
}

std::vector<CommandLine::OptionText> CommandLine::Options()
{
    std::vector<OptionText> options;
    for (const OptionSpec& option : kOptions)
        options.push_back({ option.name, option.argument, option.singleDash,
            (option.commands & kInfo) != 0, (option.commands & kDaemon) != 0 });
    return options;
}

std::string CommandLine::Usage()
{
    std::string usage = "usage:\n";
    for (const CommandSpec& command : kCommands)
        usage += std::string("  saverhost ") + command.synopsis + "\n";
    usage += "  saverhost --help | --version\n";

    constexpr size_t kOptionColumn = 25;
    const struct {
        uint32 mask;
        const char* heading;
    } sections[] = { { kRun, "options of save and config:" }, { kInfo, "options of info:" },
        { kDaemon, "options of daemon:" } };
    for (const auto& section : sections) {
        usage += std::string("\n") + section.heading + "\n";
        for (const OptionSpec& option : kOptions) {
            if (option.commands != section.mask)
                continue;
            std::string left = std::string("  ") + option.name;
            if (option.argument)
                left += std::string(" ") + option.argument;
            usage += usage_row(left, option.help, kOptionColumn);
        }
    }

    std::string oneDash;
    std::vector<const char*> names;
    for (const OptionSpec& option : kOptions) {
        if (option.singleDash)
            names.push_back(option.name);
    }
    for (size_t i = 0; i < names.size(); i++)
        oneDash += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    usage += "\n";
    usage += wrapped("",
        oneDash + " may also be written with one dash, as xscreensaver's programs take them.", 0);
    usage += wrapped("",
        "ADDON defaults to OrrenKorve.so in the add-on folder of saverhost's install (beside "
        "saverhost in a build folder); a bare name is looked up there, with or without \".so\".",
        0);
    usage += wrapped("",
        "daemon reads $XDG_CONFIG_HOME/saverhost/saverhost.conf, key = value lines of timeout, "
        "addon (a name or random), cycle, lock, lock-command, lock-wait, off and pace (seconds); "
        "durations are written as 90s, 5m or 1h. activate, deactivate, lock and status ask the "
        "daemon running in this session.",
        0);

    const struct {
        const char* heading;
        std::span<const UsageTables::Row> rows;
        size_t column;
    } tables[] = {
        { "exit status:", UsageTables::ExitStatuses(), 5 },
        { "environment:", UsageTables::Environment(), 29 },
    };
    for (const auto& table : tables) {
        usage += std::string("\n") + table.heading + "\n";
        for (const UsageTables::Row& row : table.rows)
            usage += usage_row(std::string("  ") + row.name, row.meaning, table.column);
    }
    usage += "\nSee saverhost(1).\n";
    return usage;
}

const char* CommandLine::UsageHint()
{
    return "Try 'saverhost --help' for more information.";
}

#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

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

// A decimal integer in [1, max]; no sign, no spaces, no other base.
bool parse_positive(const std::string& text, int64 max, int64* value)
{
    if (!all_digits(text) || text.size() > 18)
        return false;
    int64 v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < 1 || v > max)
        return false;
    *value = v;
    return true;
}

struct OptionRule {
    const char* name;
    bool takesValue;
    bool forInfo; // valid for info (otherwise only for save and config)
};

constexpr OptionRule kOptions[] = {
    { "--size", true, false },
    { "--headless", false, false },
    { "--duration", true, false },
    { "--snapshot", true, false },
    { "--record", true, false },
    { "--record-interval", true, false },
    { "--settings", true, false },
    { "--stats", false, false },
    { "--objects", false, false },
    { "--fullscreen", false, false },
    { "--span", false, false },
    { "--window-id", true, false },
    { "--fps", false, false },
    { "--no-exit-on-input", false, false },
    { "--pace", true, false },
    { "--icons", true, true },
};

const OptionRule* find_option(const std::string& name)
{
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name)
            return &rule;
    }
    return nullptr;
}

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// Applies one option with its value; false with `error` set when the value is bad.
bool apply(const std::string& name, const std::string& value, HostOptions* o, bool* intervalGiven,
    std::string* error)
{
    if (name == "--size") {
        if (!CommandLine::ParseSize(value, &o->width, &o->height)) {
            return fail(error,
                "--size wants WIDTHxHEIGHT, each from 1 to " + std::to_string(CommandLine::kMaxSide)
                    + ", not '" + value + "'");
        }
        o->sizeGiven = true;
    } else if (name == "--headless") {
        o->headless = true;
    } else if (name == "--duration") {
        double seconds;
        if (!CommandLine::ParseSeconds(value, &seconds))
            return fail(error, "--duration wants a decimal number of seconds, not '" + value + "'");
        o->duration = seconds;
    } else if (name == "--snapshot") {
        if (value.empty())
            return fail(error, "--snapshot wants a file name");
        o->snapshotPath = value;
    } else if (name == "--record") {
        if (value.empty())
            return fail(error, "--record wants a folder");
        o->recordDir = value;
    } else if (name == "--record-interval") {
        if (!CommandLine::ParseInterval(value, &o->recordIntervalMs)) {
            return fail(error,
                "--record-interval wants milliseconds from 1 to "
                    + std::to_string(CommandLine::kMaxRecordInterval) + ", not '" + value + "'");
        }
        *intervalGiven = true;
    } else if (name == "--settings") {
        if (value.empty())
            return fail(error, "--settings wants a file name");
        o->settingsPath = value;
    } else if (name == "--stats") {
        o->stats = true;
    } else if (name == "--objects") {
        o->objects = true;
    } else if (name == "--fullscreen") {
        o->fullscreen = true;
    } else if (name == "--span") {
        o->span = true;
    } else if (name == "--window-id") {
        uint64 id;
        if (!CommandLine::ParseWindowId(value, &id))
            return fail(
                error, "--window-id wants a window id (decimal or 0x hex), not '" + value + "'");
        o->windowId = id;
    } else if (name == "--fps") {
        o->showFps = true;
    } else if (name == "--no-exit-on-input") {
        o->exitOnInput = false;
    } else if (name == "--pace") {
        double seconds;
        if (!CommandLine::ParseSeconds(value, &seconds) || seconds > CommandLine::kMaxPace)
            return fail(error, "--pace wants seconds from 0 to 3600, not '" + value + "'");
        o->paceSeconds = seconds;
    } else if (name == "--icons") {
        if (value.empty())
            return fail(error, "--icons wants a folder");
        o->iconsDir = value;
    }
    return true;
}

} // namespace

bool CommandLine::ParseSize(const std::string& text, int32* width, int32* height)
{
    std::string::size_type x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    int64 w, h;
    if (!parse_positive(text.substr(0, x), kMaxSide, &w)
        || !parse_positive(text.substr(x + 1), kMaxSide, &h))
        return false;
    *width = int32(w);
    *height = int32(h);
    return true;
}

bool CommandLine::ParseSeconds(const std::string& text, double* seconds)
{
    // Plain decimals only: digits with at most one point. strtod alone would also take "inf",
    // "nan", hexadecimal floats and leading spaces.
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
    errno = 0;
    double value = std::strtod(text.c_str(), nullptr);
    if (errno != 0 || !std::isfinite(value) || value < 0 || value > kMaxDuration)
        return false;
    *seconds = value;
    return true;
}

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
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 20)
        return false;
    for (char c : digits) {
        bool ok = (c >= '0' && c <= '9')
            || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!ok)
            return false;
    }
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
        o.command = HostCommand::version;
        *options = o;
        return true;
    }
    if (command == "save")
        o.command = HostCommand::save;
    else if (command == "config")
        o.command = HostCommand::config;
    else if (command == "info")
        o.command = HostCommand::info;
    else
        return fail(error, "unknown command '" + command + "'");

    // Asking for help wins over any mistake beside it.
    for (size_t i = 1; i < args.size() && args[i] != "--"; i++) {
        if (args[i] == "--help" || args[i] == "-h") {
            *options = HostOptions();
            options->command = HostCommand::help;
            return true;
        }
    }

    bool addonGiven = false;
    bool intervalGiven = false;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); i++) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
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
        const OptionRule* rule = find_option(name);
        if (rule == nullptr)
            return fail(error, "unknown option '" + name + "'");
        if (rule->forInfo != (o.command == HostCommand::info))
            return fail(error, "option '" + name + "' does not apply to '" + command + "'");
        if (rule->takesValue) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    return fail(error, "option '" + name + "' needs a value");
                value = args[++i];
            }
        } else if (inlineValue) {
            return fail(error, "option '" + name + "' takes no value");
        }
        if (!apply(name, value, &o, &intervalGiven, error))
            return false;
    }
    if (intervalGiven && o.recordDir.empty())
        return fail(error, "--record-interval needs --record");

    *options = o;
    return true;
}

const char* CommandLine::Usage()
{
    return "usage:\n"
           "  saverhost save   [options] [ADDON]      run the saver in a window\n"
           "  saverhost config [options] [ADDON]      open the module's settings panel\n"
           "  saverhost info   [--icons DIR] [ADDON]  print the add-on's metadata\n"
           "  saverhost --help | --version\n"
           "\n"
           "options of save and config:\n"
           "  --size WxH             the window's content in pixels (800x600 on screen,\n"
           "                         640x480 headless)\n"
           "  --headless             no display\n"
           "  --duration SECONDS     run that long, then stop and exit\n"
           "  --snapshot FILE.png    write the window's pixels just before stopping\n"
           "  --record DIR           write numbered PNG frames while running\n"
           "  --record-interval MS   time between recorded frames (default 100)\n"
           "  --settings FILE        where the settings live (default\n"
           "                         $XDG_CONFIG_HOME/saverhost/ADDON.settings)\n"
           "  --stats                print run statistics as one JSON line at exit\n"
           "  --objects              print the live threads and semaphores at exit\n"
           "  --fullscreen           cover the primary display\n"
           "  --span                 cover all displays with one window\n"
           "  --window-id ID         draw into an existing X11 window (decimal or 0x hex;\n"
           "                         also taken from XSCREENSAVER_WINDOW)\n"
           "  --fps                  show the frame rate in a corner of the window\n"
           "  --no-exit-on-input     keys and mouse do not end a save run\n"
           "  --pace SECONDS         how long a picture takes to sweep across (default 6; 0\n"
           "                         draws as fast as the machine can)\n"
           "\n"
           "ADDON defaults to OrrenKorve.so beside saverhost, then the install folder; a bare\n"
           "name is looked up in those folders, with or without \".so\".\n"
           "exit status: 0 after a clean run, 1 when the add-on cannot be loaded or a file\n"
           "cannot be written, 2 for bad options, 3 when the add-on's stop or clean-up, or the\n"
           "closing of its window, did not return within 5 s (a stop or clean-up that hangs\n"
           "leaves the settings file as it was).\n"
           "\n"
           "environment:\n"
           "  XSCREENSAVER_WINDOW        the window to draw into, as --window-id\n"
           "  SAVERHOST_STOP_TIMEOUT_MS  milliseconds a stop, clean-up or window close may take\n"
           "                             before exit status 3 (default 5000)\n";
}

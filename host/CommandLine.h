// The saverhost command line: parsing into HostOptions, and the usage text.
#pragma once

#include "display/WindowGeometry.h"
#include "interface/DrawingPace.h"
#include "support/Types.h"

#include <optional>
#include <string>
#include <vector>

enum class HostCommand {
    save,
    config,
    info,
    list,
    // The screen saver of the session, and the requests to it.
    daemon,
    activate,
    deactivate,
    lock,
    status,
    help,
    version,
};

struct HostOptions {
    HostCommand command = HostCommand::help;
    // As given; empty for the default add-on.
    std::string addon;

    // save and config
    int32 width = 0;
    int32 height = 0;
    bool sizeGiven = false;
    // Where the own window goes (-geometry's +X+Y); the window system's choice without it.
    std::optional<WindowOffset> offset;
    bool headless = false;
    std::optional<double> duration; // seconds
    std::string snapshotPath;
    std::string recordDir;
    int32 recordIntervalMs = 100;
    std::string settingsPath;
    bool stats = false;
    bool objects = false;
    bool fullscreen = false;
    bool span = false;
    std::optional<uint64> windowId;
    bool showFps = false;
    bool exitOnInput = true;
    // -root: the window XSCREENSAVER_WINDOW names, else the root window.
    bool root = false;
    // -window: a window of our own, whatever XSCREENSAVER_WINDOW says.
    bool ownWindow = false;
    // Full screen on monitor N, or on the one of that name (an output's, "HDMI-A-1"); a saver on
    // every monitor; the display's scale, overridden.
    std::optional<int32> monitor;
    std::string monitorName;
    bool allMonitors = false;
    std::optional<double> scale;
    // Seconds a picture drawn one call a pixel takes to sweep its view; 0 unpaced.
    double paceSeconds = DrawingPace::kDefaultSweepSeconds;
    // Options taken for the sake of screen-saver daemons that change nothing here, as given
    // ("-delay", "-install", ...); said once on stderr.
    std::vector<std::string> ignored;

    // info
    std::string iconsDir;

    // daemon: print the settings in effect and exit.
    bool check = false;
};

class CommandLine {
public:
    static constexpr int32 kMaxSide = 16384;
    static constexpr double kMaxDuration = 1e9;
    static constexpr int32 kMaxRecordInterval = 3600 * 1000;
    static constexpr double kMaxPace = DrawingPace::kLongestOfferedSweepSeconds;
    static constexpr int32 kMaxMonitor = 63;
    static constexpr size_t kMaxMonitorName = 63;
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 8;

    // `args` without the program name. On failure `error` receives a one-line reason.
    static bool Parse(
        const std::vector<std::string>& args, HostOptions* options, std::string* error);

    // A monitor's name as --monitor takes it: a letter or digit first, then letters, digits and
    // "-_.:", at most kMaxMonitorName of them (what compositors and RandR call outputs).
    static bool IsMonitorName(const std::string& text);

    // An option as the usage shows it: what the manual page and the README are held to.
    struct OptionText {
        // "--size"
        const char* name;
        // "WxH"; null when the option takes no value.
        const char* argument;
        // Also written with one dash ("-root").
        bool singleDash;
        // An option of info; otherwise of save and config.
        bool ofInfo;
        // An option of daemon.
        bool ofDaemon;
    };
    static std::vector<OptionText> Options();

    // The whole usage, for --help: the commands and options from the option table, the exit
    // statuses and the environment from UsageTables.
    static std::string Usage();
    // The one line under a usage error.
    static const char* UsageHint();

    // The value parsers, shared with the environment (XSCREENSAVER_WINDOW).
    static bool ParseSize(const std::string& text, int32* width, int32* height);
    static bool ParseSeconds(const std::string& text, double* seconds);
    static bool ParseInterval(const std::string& text, int32* milliseconds);
    static bool ParseWindowId(const std::string& text, uint64* id);
};

// The saverhost command line: parsing into HostOptions, and the usage text.
#pragma once

#include "support/Types.h"

#include <optional>
#include <string>
#include <vector>

enum class HostCommand {
    save,
    config,
    info,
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
    // Seconds a picture drawn one call a pixel takes to sweep its view; 0 unpaced.
    double paceSeconds = 6.0;

    // info
    std::string iconsDir;
};

class CommandLine {
public:
    static constexpr int32 kMaxSide = 16384;
    static constexpr double kMaxDuration = 1e9;
    static constexpr int32 kMaxRecordInterval = 3600 * 1000;
    static constexpr double kMaxPace = 3600;

    // `args` without the program name. On failure `error` receives a one-line reason.
    static bool Parse(
        const std::vector<std::string>& args, HostOptions* options, std::string* error);

    static const char* Usage();

    // The value parsers, shared with the environment (XSCREENSAVER_WINDOW).
    static bool ParseSize(const std::string& text, int32* width, int32* height);
    static bool ParseSeconds(const std::string& text, double* seconds);
    static bool ParseInterval(const std::string& text, int32* milliseconds);
    static bool ParseWindowId(const std::string& text, uint64* id);
};

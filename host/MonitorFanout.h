// `--all-monitors`: one saverhost per monitor, each covering its monitor with a picture of its
// own (`--monitor i`; on Wayland `--monitor NAME`), started together and ended together.
// Whatever ends one of them (input, its window closing, a failure, its duration) ends them all,
// and a SIGINT or SIGTERM to this process is passed on to every one; on Wayland an output plugged
// in while they run gets a saver of its own, and one unplugged ends only its own. The first
// monitor's saver writes the settings; the others read them but leave the file alone
// (kReadOnlySettings in their environment), so the file that stays is always that of monitor 0.
// Each saver is told its index (SaverIndex), so that savers seeding from the time in the same
// second still draw pictures of their own. The work is in three parts: FanoutMonitors lists the
// monitors, SaverSpawner starts a saver on one, SaverSupervisor watches them to their end.
#pragma once

#include "CommandLine.h"

#include <optional>
#include <string>
#include <vector>

class SignalWatcher;

class MonitorFanout {
public:
    // Set to "1" in a saver's environment: read the settings, never write them.
    static constexpr const char* kReadOnlySettings = "SAVERHOST_READ_ONLY_SETTINGS";
    // Set to "INDEX:NAME:WxH+X+Y" in a saver's environment (ToldMonitor): the monitor it covers,
    // as the driver lists it, where the saver's window goes and what its --stats line names.
    static constexpr const char* kMonitor = "SAVERHOST_MONITOR";

    // `args`: this process's command line without the program name, as parsed into `options`.
    MonitorFanout(
        std::vector<std::string> args, const HostOptions& options, SignalWatcher& signals);

    // Runs the savers and returns the exit status: the highest of theirs (any that failed makes
    // the run fail). nullopt when no monitors can be listed (there is no display): the caller
    // then runs one saver as usual, which says why it is headless.
    std::optional<int> Run();

    // Whether this run may only read the settings (kReadOnlySettings is "1").
    static bool SettingsReadOnly();

private:
    std::vector<std::string> fArgs;
    const HostOptions& fOptions;
    SignalWatcher& fSignals;
};

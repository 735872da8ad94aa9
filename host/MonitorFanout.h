// `--all-monitors`: one saverhost per monitor, each covering its monitor with a picture of its
// own (`--monitor i`; on Wayland `--monitor NAME`), started together and ended together.
// Whatever ends one of them (input, its window closing, a failure, its duration) ends them all,
// and a SIGINT or SIGTERM to this process is passed on to every one; on Wayland an output plugged
// in while they run gets a saver of its own, and one unplugged ends only its own. The first
// monitor's saver writes the settings; the others read them but leave the file alone
// (kReadOnlySettings in their environment), so the file that stays is always that of monitor 0.
// Each saver is told its index (SaverIndex), so that savers seeding from the time in the same
// second still draw pictures of their own.
#pragma once

#include "CommandLine.h"
#include "display/Display.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class SignalWatcher;

class MonitorFanout {
public:
    // Set to "1" in a saver's environment: read the settings, never write them.
    static constexpr const char* kReadOnlySettings = "SAVERHOST_READ_ONLY_SETTINGS";
    // How often the children and the signals are looked at.
    static constexpr int kPollMs = 20;

    // `args`: this process's command line without the program name, as parsed into `options`.
    MonitorFanout(
        std::vector<std::string> args, const HostOptions& options, SignalWatcher& signals);

    // Runs the savers and returns the exit status: the highest of theirs (any that failed makes
    // the run fail). nullopt when no monitors can be listed (there is no display): the caller
    // then runs one saver as usual, which says why it is headless.
    std::optional<int> Run();

    // The command line of the saver started `index`th: `args` without --all-monitors, with
    // --monitor MONITOR (INDEX when empty), and with a snapshot file and a recording folder of
    // its own (shot.png -> shot-1.png, DIR -> DIR/monitor-1).
    static std::vector<std::string> ChildArguments(const std::vector<std::string>& args,
        const HostOptions& options, int index, const std::string& monitor = {});

private:
    // How often a compositor's outputs are looked at again, for those plugged in meanwhile.
    static constexpr std::chrono::milliseconds kLookAgainInterval { 500 };

    // The monitors of the driver `request` gets, as --monitor takes them: numbers, or with
    // `byName` the names the driver gives them. Empty when there are none.
    static std::vector<std::string> Monitors(const DisplayRequest& request, bool byName);

    pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int index);

    std::vector<std::string> fArgs;
    const HostOptions& fOptions;
    SignalWatcher& fSignals;
};

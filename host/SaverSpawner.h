// Starts the savers of --all-monitors: each one saverhost, run again from its own program with
// the parent's command line for one monitor, and an environment that tells it its place: the
// driver (chosen once, by the parent), its monitor, its index, whether it writes the settings.
#pragma once

#include "CommandLine.h"

#include <string>
#include <sys/types.h>
#include <vector>

class SaverSpawner {
public:
    // `args`: the parent's command line without the program name, as parsed into `options`;
    // `driver`: the name of the driver whose monitors the savers cover.
    SaverSpawner(std::string program, std::vector<std::string> args, const HostOptions& options,
        std::string driver);

    // saverhost's own program, which the savers run; empty, with `error` set, when it cannot be
    // found.
    static std::string OwnProgram(std::string* error);

    // The command line of the saver started `index`th: `args` without --all-monitors, with
    // --monitor MONITOR (INDEX when empty), and with a snapshot file and a recording folder of
    // its own (shot.png -> shot-1.png, DIR -> DIR/monitor-1).
    static std::vector<std::string> ChildArguments(const std::vector<std::string>& args,
        const HostOptions& options, int index, const std::string& monitor = {});

    // Starts the saver `index`th on `monitor`, told `described` (its kMonitor value); its process
    // id, or -1 with errno set. Only the first saver writes the settings, and none when this run
    // may not. The saver ends when this process does.
    pid_t Spawn(int index, const std::string& monitor, const std::string& described) const;

    // The exit status of a saver that could not be run.
    static constexpr int kExecFailed = 127;

private:
    std::string fProgram;
    std::vector<std::string> fArgs;
    const HostOptions& fOptions;
    std::string fDriver;
};

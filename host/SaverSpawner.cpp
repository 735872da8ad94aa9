#include "SaverSpawner.h"

#include "MonitorFanout.h"
#include "SaverIndex.h"
#include "display/DisplayEnvironment.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// "shot.png" -> "shot-1.png"; "shot" -> "shot-1"; ".shot" -> ".shot-1".
std::string numbered_file(const std::string& path, int index)
{
    std::filesystem::path numbered(path);
    numbered.replace_filename(
        numbered.stem().string() + "-" + std::to_string(index) + numbered.extension().string());
    return numbered.string();
}

} // namespace

SaverSpawner::SaverSpawner(std::string program, std::vector<std::string> args,
    const HostOptions& options, std::string driver)
    : fProgram(std::move(program))
    , fArgs(std::move(args))
    , fOptions(options)
    , fDriver(std::move(driver))
{ }

std::string SaverSpawner::OwnProgram(std::string* error)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        *error = std::string("cannot find saverhost's own program: ") + std::strerror(errno);
        return {};
    }
    return std::string(self, size_t(length));
}

std::vector<std::string> SaverSpawner::ChildArguments(const std::vector<std::string>& args,
    const HostOptions& options, int index, const std::string& monitor)
{
    std::vector<std::string> out;
    std::vector<std::string>::const_iterator end = std::find(args.begin(), args.end(), "--");
    for (auto it = args.begin(); it != end; ++it) {
        if (*it != "--all-monitors")
            out.push_back(*it);
    }
    // Later options win over earlier ones of the same name.
    out.insert(out.end(), { "--monitor", monitor.empty() ? std::to_string(index) : monitor });
    if (!options.snapshotPath.empty())
        out.insert(out.end(), { "--snapshot", numbered_file(options.snapshotPath, index) });
    if (!options.recordDir.empty())
        out.insert(out.end(),
            { "--record",
                (std::filesystem::path(options.recordDir) / ("monitor-" + std::to_string(index)))
                    .string() });
    out.insert(out.end(), end, args.end());
    return out;
}

pid_t SaverSpawner::Spawn(int index, const std::string& monitor, const std::string& described) const
{
    // Made before the fork: between fork and exec only async-signal-safe calls are allowed.
    std::vector<std::string> all;
    all.push_back(fProgram);
    const std::vector<std::string> args = ChildArguments(fArgs, fOptions, index, monitor);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Only the first saver writes the settings, and none when this run may not write them.
    const bool writes = index == 0 && !MonitorFanout::SettingsReadOnly();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; variable++) {
        std::string entry = *variable;
        // Their windows are their own, whatever daemon started this process.
        if (entry.rfind("XSCREENSAVER_WINDOW=", 0) == 0
            || entry.rfind(std::string(MonitorFanout::kReadOnlySettings) + "=", 0) == 0
            || entry.rfind(std::string(SaverIndex::kVariable) + "=", 0) == 0
            || entry.rfind(std::string(MonitorFanout::kMonitor) + "=", 0) == 0
            || entry.rfind(std::string(DisplayEnvironment::kForcedVariable) + "=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    if (!writes)
        environment.push_back(std::string(MonitorFanout::kReadOnlySettings) + "=1");
    // Started in the same second, each seeds its pictures apart from the others.
    environment.push_back(std::string(SaverIndex::kVariable) + "=" + std::to_string(index));
    // Each one's --stats line says which monitor it covered.
    environment.push_back(std::string(MonitorFanout::kMonitor) + "=" + described);
    // On the driver whose monitors these are, without choosing again.
    environment.push_back(std::string(DisplayEnvironment::kForcedVariable) + "=" + fDriver);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The stop signals stay blocked, as here: the saver reads them from its own signalfd, and one
    // that comes before it is ready waits for it. If this process dies, the savers end too.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    execve(argv[0], argv.data(), envp.data());
    _exit(kExecFailed);
}

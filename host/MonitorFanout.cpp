#include "MonitorFanout.h"

#include "DisplayDrivers.h"
#include "DisplayRequestBuilder.h"
#include "SaverIndex.h"
#include "SignalWatcher.h"
#include "display/DisplayEnvironment.h"
#include "support/SaverhostSay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A saver ends within its own stop timeout (exit status 3 otherwise); this is for one that
// cannot even do that.
constexpr std::chrono::seconds kEndTimeout { 30 };
// A child's exit status when exec fails, as the shell's.
constexpr int kExecFailed = 127;

// "shot.png" -> "shot-1.png"; "shot" -> "shot-1"; ".shot" -> ".shot-1".
std::string numbered_file(const std::string& path, int index)
{
    std::filesystem::path numbered(path);
    numbered.replace_filename(
        numbered.stem().string() + "-" + std::to_string(index) + numbered.extension().string());
    return numbered.string();
}

int status_of(int waitStatus)
{
    // 127: the program could not be run (see Spawn).
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus) == kExecFailed ? 1 : WEXITSTATUS(waitStatus);
    // Ended by the signal that stopped it, after a clean stop (SignalWatcher::EndsBySignal).
    if (WIFSIGNALED(waitStatus) && SignalWatcher::EndsBySignal(WTERMSIG(waitStatus)))
        return 0;
    // Killed: nothing clean about it.
    return 1;
}

// A saver that ends by itself says why; one that a signal ended (other than after a clean stop)
// cannot, so the line is said here.
void say_how_it_ended(const std::string& monitor, int waitStatus)
{
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == kExecFailed) {
        say("the saver on monitor " + monitor + " could not be run");
    } else if (WIFSIGNALED(waitStatus) && !SignalWatcher::EndsBySignal(WTERMSIG(waitStatus))) {
        const int signal = WTERMSIG(waitStatus);
        const char* name = sigabbrev_np(signal);
        const char* text = strsignal(signal);
        say("the saver on monitor " + monitor + " ended by signal "
            + (name ? "SIG" + std::string(name) : std::to_string(signal)) + " ("
            + (text ? text : "unknown") + ")" + (WCOREDUMP(waitStatus) ? ", core dumped" : ""));
    }
}

} // namespace

MonitorFanout::MonitorFanout(
    std::vector<std::string> args, const HostOptions& options, SignalWatcher& signals)
    : fArgs(std::move(args))
    , fOptions(options)
    , fSignals(signals)
{ }

std::vector<std::string> MonitorFanout::ChildArguments(const std::vector<std::string>& args,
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

std::vector<std::string> MonitorFanout::Monitors(
    const DisplayDriver& driver, bool byName, std::map<std::string, std::string>* described)
{
    std::vector<MonitorGeometry> monitors;
    std::string error;
    std::vector<std::string> names;
    if (!driver.list_monitors || driver.list_monitors(&monitors, &error) != B_OK)
        return names;
    for (size_t i = 0; i < monitors.size(); i++) {
        names.push_back(byName && !monitors[i].name.empty() ? monitors[i].name : std::to_string(i));
        (*described)[names.back()] = std::to_string(i) + ":" + monitors[i].name;
    }
    return names;
}

bool MonitorFanout::SettingsReadOnly()
{
    const char* readOnly = std::getenv(kReadOnlySettings);
    return readOnly != nullptr && std::strcmp(readOnly, "1") == 0;
}

std::optional<int> MonitorFanout::Run()
{
    if (fOptions.windowId) {
        say("--all-monitors makes windows of its own; it does not draw into --window-id");
        return 2;
    }
    // The monitors of the driver the savers will run on. A compositor's outputs come and go
    // with their names (a monitor plugged in, unplugged): its savers are told the name, and the
    // list is looked at again while they run.
    // The driver is chosen once, here, and the savers are told it.
    const DisplayDriver* driver = chosen_driver(make_display_request(fOptions, ""));
    if (!driver)
        return std::nullopt;
    fDriver = driver->name;
    const bool byName = std::strcmp(driver->name, "wayland") == 0;
    std::map<std::string, std::string> described;
    const std::vector<std::string> monitors = Monitors(*driver, byName, &described);
    if (monitors.empty())
        return std::nullopt;

    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        say(std::string("cannot find saverhost's own program: ") + std::strerror(errno));
        return 1;
    }
    const std::string program(self, size_t(length));

    struct Saver {
        pid_t pid;
        std::string monitor;
        // Readable once the saver has ended; -1 where the kernel has no pidfds.
        int pidfd;
    };
    std::vector<Saver> children;
    std::set<std::string> covered;
    int status = 0;
    bool startFailed = false;
    auto start = [&](const std::string& monitor) {
        const int index = int(children.size());
        pid_t pid = Spawn(
            program, ChildArguments(fArgs, fOptions, index, monitor), index, described[monitor]);
        if (pid < 0) {
            say("cannot start the saver for monitor " + monitor + ": " + std::strerror(errno));
            status = 1;
            startFailed = true;
            return;
        }
        children.push_back(Saver { pid, monitor, int(syscall(SYS_pidfd_open, pid, 0)) });
        covered.insert(monitor);
    };
    for (const std::string& monitor : monitors) {
        if (!startFailed)
            start(monitor);
    }

    bool ending = false;
    bool killed = false;
    std::chrono::steady_clock::time_point endBy;
    std::chrono::steady_clock::time_point nextLook
        = std::chrono::steady_clock::now() + kLookAgainInterval;
    size_t running = children.size();
    while (running > 0) {
        bool stop = fSignals.StopRequested() || startFailed;
        if (byName && !ending && !stop && std::chrono::steady_clock::now() >= nextLook) {
            nextLook = std::chrono::steady_clock::now() + kLookAgainInterval;
            for (const std::string& monitor : Monitors(*driver, true, &described)) {
                if (!covered.contains(monitor) && !startFailed) {
                    start(monitor);
                    running++;
                }
            }
        }
        for (Saver& saver : children) {
            if (saver.pid <= 0)
                continue;
            int waitStatus = 0;
            pid_t got = waitpid(saver.pid, &waitStatus, WNOHANG);
            if (got == saver.pid || (got < 0 && errno == ECHILD)) {
                const int saverStatus = got == saver.pid ? status_of(waitStatus) : 0;
                status = std::max(status, saverStatus);
                // One that had to be killed is said already.
                if (got == saver.pid
                    && !(killed && WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL))
                    say_how_it_ended(saver.monitor, waitStatus);
                saver.pid = 0;
                if (saver.pidfd >= 0)
                    close(saver.pidfd);
                saver.pidfd = -1;
                running--;
                // A saver whose monitor was unplugged leaves the others be; plugged in again,
                // the monitor gets a saver again.
                bool gone = false;
                if (byName && !ending && saverStatus == 0) {
                    const std::vector<std::string> now = Monitors(*driver, true, &described);
                    gone = std::find(now.begin(), now.end(), saver.monitor) == now.end();
                }
                if (gone)
                    covered.erase(saver.monitor);
                else
                    stop = true;
            }
        }
        if (stop && !ending) {
            ending = true;
            endBy = std::chrono::steady_clock::now() + kEndTimeout;
            for (const Saver& saver : children) {
                if (saver.pid > 0)
                    kill(saver.pid, SIGTERM);
            }
        }
        if (running == 0)
            break;
        if (ending && std::chrono::steady_clock::now() > endBy) {
            for (const Saver& saver : children) {
                if (saver.pid > 0) {
                    say("the saver " + std::to_string(saver.pid) + " did not end; killed");
                    kill(saver.pid, SIGKILL);
                }
            }
            endBy = std::chrono::steady_clock::time_point::max();
            killed = true;
        }
        // One wait for whatever comes first: a saver ending, a stop signal, the next look at the
        // outputs, the end's deadline. Without pidfds the savers are looked at kPollMs apart.
        std::vector<int> ends;
        auto until = std::chrono::steady_clock::time_point::max();
        for (const Saver& saver : children) {
            if (saver.pid <= 0)
                continue;
            ends.push_back(saver.pidfd);
            if (saver.pidfd < 0)
                until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollMs);
        }
        if (byName && !ending)
            until = std::min(until, nextLook);
        if (ending)
            until = std::min(until, endBy);
        fSignals.WaitForStop(until, ends);
    }
    return status;
}

pid_t MonitorFanout::Spawn(const std::string& program, const std::vector<std::string>& args,
    int index, const std::string& monitor)
{
    // Made before the fork: between fork and exec only async-signal-safe calls are allowed.
    std::vector<std::string> all;
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Only the first saver writes the settings, and none when this run may not write them.
    const bool writes = index == 0 && !SettingsReadOnly();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; variable++) {
        std::string entry = *variable;
        // Their windows are their own, whatever daemon started this process.
        if (entry.rfind("XSCREENSAVER_WINDOW=", 0) == 0
            || entry.rfind(std::string(kReadOnlySettings) + "=", 0) == 0
            || entry.rfind(std::string(SaverIndex::kVariable) + "=", 0) == 0
            || entry.rfind(std::string(kMonitor) + "=", 0) == 0
            || entry.rfind(std::string(DisplayEnvironment::kForcedVariable) + "=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    if (!writes)
        environment.push_back(std::string(kReadOnlySettings) + "=1");
    // Started in the same second, each seeds its pictures apart from the others.
    environment.push_back(std::string(SaverIndex::kVariable) + "=" + std::to_string(index));
    // Each one's --stats line says which monitor it covered.
    environment.push_back(std::string(kMonitor) + "=" + monitor);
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

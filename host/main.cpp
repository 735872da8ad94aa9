// saverhost: stands in for the platform's screen-saver host.
#include "AddonLocator.h"
#include "CommandLine.h"
#include "DaemonProgram.h"
#include "ListCommand.h"
#include "MonitorFanout.h"
#include "ProgramExit.h"
#include "SaverSession.h"
#include "SignalWatcher.h"
#include "info/InfoCommand.h"
#include "support/SaverhostSay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int usage_error(const std::string& message)
{
    say(message);
    std::fprintf(stderr, "%s\n", CommandLine::UsageHint());
    return 2;
}

// `endedBy` receives the signal that stopped a run, if any.
int run(int argc, char** argv, int* endedBy)
{
    // Before any thread exists, so that every thread inherits the blocked signals.
    SignalWatcher signals;

    std::vector<std::string> args(argv + 1, argv + argc);
    HostOptions options;
    std::string error;
    if (!CommandLine::Parse(args, &options, &error))
        return usage_error(error);

    switch (options.command) {
    case HostCommand::help:
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return 0;
    case HostCommand::version:
        std::printf("saverhost %s\n", SAVERHOST_VERSION);
        return 0;
    case HostCommand::list:
        return run_list(AddonLocator::SearchFolders());
    case HostCommand::daemon:
    case HostCommand::activate:
    case HostCommand::deactivate:
    case HostCommand::lock:
    case HostCommand::status:
        return DaemonProgram::Exec(args);
    default:
        break;
    }

    std::vector<std::string> refusals;
    std::string addonPath
        = AddonLocator::Resolve(options.addon, AddonLocator::SearchFolders(), &error, &refusals);
    for (const std::string& refusal : refusals)
        say(refusal);
    if (addonPath.empty()) {
        say(error);
        return 1;
    }

    if (options.command == HostCommand::info) {
        struct stat st;
        if (stat(addonPath.c_str(), &st) != 0) {
            say(addonPath + ": " + std::strerror(errno));
            return 1;
        }
        InfoOptions info;
        info.addonPath = addonPath;
        info.iconsDir = options.iconsDir;
        return run_info(info);
    }

    for (const std::string& note : options.ignored)
        say(note);

    // A screen-saver framework names the window to draw into in the environment; a place asked
    // for on the command line wins.
    bool placed = options.windowId || options.headless || options.ownWindow || options.fullscreen
        || options.span || options.monitor || !options.monitorName.empty() || options.allMonitors;
    if (!placed && (options.command == HostCommand::save || options.root)) {
        if (const char* id = std::getenv("XSCREENSAVER_WINDOW"); id != nullptr && id[0] != '\0') {
            uint64 value;
            if (CommandLine::ParseWindowId(id, &value))
                options.windowId = value;
            else
                say(std::string("XSCREENSAVER_WINDOW='") + id + "' is not a window id; ignored");
        }
    }

    if (options.allMonitors) {
        MonitorFanout fanout(args, options, signals);
        if (std::optional<int> status = fanout.Run()) {
            *endedBy = signals.Signal();
            return *status;
        }
    }

    SaverSession session(options, addonPath, signals);
    int status = session.Run();
    *endedBy = signals.Signal();
    if (session.AddonLeftRunning()) {
        status = flush_stdout(status);
        if (status == 0 && SignalWatcher::EndsBySignal(*endedBy))
            SignalWatcher::EndBy(*endedBy);
        std::fflush(stderr);
        _exit(status);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    return run_guarded([&] {
        int endedBy = 0;
        int status = flush_stdout(run(argc, argv, &endedBy));
        // A clean stop on SIGTERM, SIGINT or SIGHUP ends by that signal, with everything written.
        if (status == 0 && SignalWatcher::EndsBySignal(endedBy))
            SignalWatcher::EndBy(endedBy);
        return status;
    });
}

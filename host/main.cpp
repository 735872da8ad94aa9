// saverhost: stands in for the platform's screen-saver host.
#include "AddonLocator.h"
#include "CommandLine.h"
#include "MonitorFanout.h"
#include "SaverSession.h"
#include "SignalWatcher.h"
#include "info/InfoCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "saverhost: %s\n%s", message.c_str(), CommandLine::Usage());
    return 2;
}

int run(int argc, char** argv)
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
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    case HostCommand::version:
        std::printf("saverhost %s\n", SAVERHOST_VERSION);
        return 0;
    default:
        break;
    }

    std::string addonPath
        = AddonLocator::Resolve(options.addon, AddonLocator::DefaultFolders(), &error);
    if (addonPath.empty()) {
        std::fprintf(stderr, "saverhost: %s\n", error.c_str());
        return 1;
    }

    if (options.command == HostCommand::info) {
        struct stat st;
        if (stat(addonPath.c_str(), &st) != 0) {
            std::fprintf(stderr, "saverhost: %s: %s\n", addonPath.c_str(), std::strerror(errno));
            return 1;
        }
        InfoOptions info;
        info.addonPath = addonPath;
        info.iconsDir = options.iconsDir;
        return run_info(info);
    }

    // A screen-saver framework names the window to draw into in the environment.
    if (options.command == HostCommand::save && !options.windowId && !options.headless
        && !options.monitor && !options.allMonitors) {
        if (const char* id = std::getenv("XSCREENSAVER_WINDOW"); id != nullptr && id[0] != '\0') {
            uint64 value;
            if (CommandLine::ParseWindowId(id, &value))
                options.windowId = value;
            else
                std::fprintf(stderr,
                    "saverhost: XSCREENSAVER_WINDOW='%s' is not a window id; ignored\n", id);
        }
    }

    if (options.allMonitors) {
        MonitorFanout fanout(args, options, signals);
        if (std::optional<int> status = fanout.Run())
            return *status;
    }

    SaverSession session(options, addonPath, signals);
    int status = session.Run();
    if (session.AddonLeftRunning()) {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "saverhost: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "saverhost: unexpected failure\n");
    }
    return 1;
}

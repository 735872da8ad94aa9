#include "MonitorFanout.h"

#include "DisplayDrivers.h"
#include "DisplayRequestBuilder.h"
#include "FanoutMonitors.h"
#include "SaverSpawner.h"
#include "SaverSupervisor.h"
#include "support/SaverhostSay.h"

#include <cstdlib>
#include <cstring>

MonitorFanout::MonitorFanout(
    std::vector<std::string> args, const HostOptions& options, SignalWatcher& signals)
    : fArgs(std::move(args))
    , fOptions(options)
    , fSignals(signals)
{ }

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
    // The driver is chosen once, here, and the savers are told it.
    const DisplayDriver* driver = chosen_driver(make_display_request(fOptions, ""));
    if (!driver)
        return std::nullopt;
    FanoutMonitors monitors(*driver);
    const std::vector<std::string> covered = monitors.List();
    if (covered.empty())
        return std::nullopt;

    std::string error;
    std::string program = SaverSpawner::OwnProgram(&error);
    if (program.empty()) {
        say(error);
        return 1;
    }
    const SaverSpawner spawner(std::move(program), fArgs, fOptions, driver->name);
    SaverSupervisor supervisor(spawner, monitors, fSignals);
    return supervisor.Run(covered);
}

#include "DaemonCommand.h"

#include "AddonLocator.h"
#include "Daemon.h"
#include "bus/BusDoors.h"
#include "support/SaverhostSay.h"

#include <cstdio>

int run_daemon(bool check)
{
    std::string error;
    const std::string path = DaemonSettings::DefaultPath(&error);
    if (path.empty()) {
        say(error);
        return 2;
    }
    DaemonSettings settings;
    if (!DaemonSettings::Load(path, &settings, &error)) {
        say(error);
        return 2;
    }
    if (check) {
        std::printf(
            "# the settings in effect, from %s\n%s", path.c_str(), settings.Describe().c_str());
        return 0;
    }
    const std::string folder = AddonLocator::ProgramFolder();
    if (folder.empty()) {
        say("cannot find saverhost's own program (/proc/self/exe) to run the saver");
        return 1;
    }
    Daemon daemon(path, std::move(settings), folder + "/saverhost");
    BusDoors doors;
    daemon.SetDoorsOpener([&doors](Daemon& opened) { doors.Open(opened); });
    return daemon.Run();
}

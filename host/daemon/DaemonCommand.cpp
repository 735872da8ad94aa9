#include "DaemonCommand.h"

#include "Daemon.h"
#include "bus/BusDoors.h"
#include "support/SaverhostSay.h"

#include <cstdio>

int run_daemon(bool check, const std::string& program)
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
    Daemon daemon(path, std::move(settings), program);
    BusDoors doors;
    daemon.SetDoorsOpener([&doors](Daemon& opened) { doors.Open(opened); });
    return daemon.Run();
}

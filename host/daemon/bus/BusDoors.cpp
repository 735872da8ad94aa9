#include "BusDoors.h"

#include "daemon/Daemon.h"
#include "support/SaverhostSay.h"

void BusDoors::Open(Daemon& daemon)
{
    std::string why;
    fScreenSaver = saverhost::ScreenSaverService::Open(daemon, why);
    if (fScreenSaver) {
        daemon.Loop().Add(PollLoop::Of(*fScreenSaver));
        daemon.AddObserver(fScreenSaver.get());
    } else {
        say(why);
    }
    fLogind = saverhost::LogindWatcher::Open(daemon, why);
    if (fLogind)
        daemon.Loop().Add(PollLoop::Of(*fLogind));
}

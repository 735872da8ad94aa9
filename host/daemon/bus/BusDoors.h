// The daemon's doors on the buses, opened where they can be had and added to its poll loop:
// org.freedesktop.ScreenSaver on the session bus, told when the saver comes and goes, and logind's
// watcher on the system bus.
#pragma once

#include "LogindWatcher.h"
#include "ScreenSaverService.h"

#include <memory>

class Daemon;

class BusDoors {
public:
    // Without the session bus, or with its name taken, one line says so; without logind nothing
    // is said (the desktop locks on sleep, if anything does). Make the doors after the daemon, so
    // that they go first, while the daemon they call and tell is whole.
    void Open(Daemon& daemon);

private:
    std::unique_ptr<saverhost::ScreenSaverService> fScreenSaver;
    std::unique_ptr<saverhost::LogindWatcher> fLogind;
};

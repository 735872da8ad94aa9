#pragma once
#include "host/daemon/Inhibitor.h"

#include <chrono>
#include <functional>
#include <vector>

namespace saverhost {

// What the daemon's outside doors (the session bus, logind) may ask of it. All calls come on the
// daemon's one thread, from its poll loop.
class DaemonControl {
public:
    virtual ~DaemonControl() = default;
    virtual bool Active() const = 0; // the saver is showing
    virtual std::chrono::seconds ActiveTime() const = 0; // 0 when not active
    virtual std::chrono::seconds SessionIdleTime() const = 0; // since the last input
    virtual void SetActive(bool active) = 0; // as `saverhost activate`/`deactivate`
    virtual void Lock() = 0; // as `saverhost lock`
    virtual void SimulateActivity() = 0; // a reset: counts as user input
    // The whole current list; an empty list lets the saver start again.
    virtual void SetInhibitors(std::vector<Inhibitor> inhibitors) = 0;
    // Called by logind's PrepareForSleep(true): lock now; call `done` once locked (or at the bound)
    // so the delay inhibitor can be released.
    virtual void LockBeforeSleep(std::function<void()> done) = 0;
};

// What the daemon tells its doors.
class DaemonObserver {
public:
    virtual ~DaemonObserver() = default;
    virtual void ActiveChanged(bool active) = 0;
};

} // namespace saverhost

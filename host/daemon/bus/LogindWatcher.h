// logind's part in locking, on the system bus: the screen is locked before the machine sleeps,
// under a delay inhibitor taken in advance, as swayidle and xss-lock take one (logind waits for
// its release, a few seconds at most, before it suspends), and on `loginctl lock-session`, which
// is the Lock signal of this session's object. Where logind cannot be reached, or this process
// belongs to no session, Open gives null and the daemon says nothing: locking on sleep is then
// the desktop's business.
#pragma once

#include "BusConnection.h"
#include "daemon/DaemonControl.h"
#include "storage/UniqueFd.h"

#include <memory>
#include <string>

namespace saverhost {

class LogindWatcher {
public:
    // The system bus, or `address` (a test's own bus).
    static std::unique_ptr<LogindWatcher> Open(
        DaemonControl& control, std::string& why_not, const std::string& address = {});
    ~LogindWatcher();

    int Fd() const { return fBus->Fd(); }
    short Events() const { return fBus->Events(); }
    int TimeoutMs() const { return fBus->TimeoutMs(); }
    void Dispatch() { fBus->Dispatch(); }

    // The session object whose Lock signal is watched.
    const std::string& SessionPath() const { return fSessionPath; }
    bool HoldsSleepInhibitor() const { return bool(fInhibitor); }

private:
    LogindWatcher(DaemonControl& control, std::unique_ptr<BusConnection> bus);

    static int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnLock(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnInhibitor(sd_bus_message* message, void* self, sd_bus_error* error);

    // Asks for the delay inhibitor without waiting for it: OnInhibitor keeps it.
    void TakeInhibitor();
    bool KeepInhibitor(sd_bus_message* reply);

    DaemonControl& fControl;
    std::unique_ptr<BusConnection> fBus;
    std::string fSessionPath;
    UniqueFd fInhibitor;
    BusSlot fSleepMatch;
    BusSlot fLockMatch;
    BusSlot fInhibitCall;
};

} // namespace saverhost

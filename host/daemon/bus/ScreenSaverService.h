// org.freedesktop.ScreenSaver on the session bus, as KDE and xscreensaver offer it, at
// /org/freedesktop/ScreenSaver and /ScreenSaver: video players, games and presentation tools ask
// it to keep the saver off (Inhibit, UnInhibit), and desktop tools ask whether it shows, show or
// end it, lock, or reset the idle time. The calls go to the daemon's DaemonControl; the daemon
// tells it when the saver starts or ends, which it signals as ActiveChanged.
//
// An inhibitor lasts as long as the connection that asked for it: when the caller's unique name
// leaves the bus (NameOwnerChanged), its inhibitors go, so that a crashed player does not keep
// the screen on for ever. Only that connection may release its cookie.
#pragma once

#include "BusConnection.h"
#include "daemon/DaemonControl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace saverhost {

class ScreenSaverService : public DaemonObserver {
public:
    static constexpr const char* kName = "org.freedesktop.ScreenSaver";

    // Connects to the session bus (or `address`) and takes the name. Null, with one line in
    // `why_not`, when there is no session bus or another program has the name.
    static std::unique_ptr<ScreenSaverService> Open(
        DaemonControl& control, std::string& why_not, const std::string& address = {});
    ~ScreenSaverService() override;

    int Fd() const { return fBus->Fd(); }
    short Events() const { return fBus->Events(); }
    int TimeoutMs() const { return fBus->TimeoutMs(); }
    void Dispatch();

    void ActiveChanged(bool active) override;

    const std::vector<Inhibitor>& Inhibitors() const { return fInhibitors; }

private:
    // The NameOwnerChanged match of one caller that holds inhibitors, and the check, once the
    // match is in place, that it had not already gone.
    struct Watch {
        ScreenSaverService* service;
        std::string owner;
        BusSlot match;
        BusSlot check;
    };

    ScreenSaverService(DaemonControl& control, std::unique_ptr<BusConnection> bus);

    static int OnInhibit(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnUnInhibit(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnGetActive(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnSetActive(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnGetActiveTime(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnGetSessionIdleTime(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnLock(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnSimulateUserActivity(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnNameOwnerChanged(sd_bus_message* message, void* watch, sd_bus_error* error);
    static int OnMatchInstalled(sd_bus_message* message, void* watch, sd_bus_error* error);
    static int OnOwnerChecked(sd_bus_message* message, void* watch, sd_bus_error* error);

    void WatchOwner(const std::string& owner);
    // Drops the owner's inhibitors and, after this dispatch, its watch.
    void Forget(const std::string& owner);
    size_t CountOf(const std::string& owner) const;
    void Publish();
    void Lost();

    static const sd_bus_vtable kVtable[];

    DaemonControl& fControl;
    std::unique_ptr<BusConnection> fBus;
    BusSlot fObjects[2];
    std::vector<Inhibitor> fInhibitors;
    uint32_t fLastCookie = 0;
    std::map<std::string, std::unique_ptr<Watch>> fWatches;
    // Watches whose callbacks may still be running; freed once sd-bus has returned.
    std::vector<std::unique_ptr<Watch>> fRetired;
};

} // namespace saverhost

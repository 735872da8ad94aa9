// One connection to a D-Bus bus, made for the daemon's poll loop: sd-bus speaks the protocol, and
// the daemon's one poll waits on Fd() for Events() at most TimeoutMs(), then calls Dispatch(). No
// thread of its own. A connection that the bus drops says so once, then its descriptor is -1, so
// that the loop leaves it out.
#pragma once

#include <memory>
#include <string>
#include <systemd/sd-bus.h>

namespace saverhost {

struct BusSlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
// A match or a pending call, cancelled when it goes.
using BusSlot = std::unique_ptr<sd_bus_slot, BusSlotUnref>;

class BusConnection {
public:
    enum class Bus { Session, System };

    // `address` empty: the session or system bus as the environment names it (sd-bus reads
    // DBUS_SESSION_BUS_ADDRESS, $XDG_RUNTIME_DIR/bus, DBUS_SYSTEM_BUS_ADDRESS). Null and the reason
    // in `why_not` when it cannot connect.
    static std::unique_ptr<BusConnection> Open(
        Bus bus, const std::string& address, std::string& why_not);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    sd_bus* Get() const { return fBus; }
    bool Connected() const { return !fLost; }

    int Fd() const;
    short Events() const;
    int TimeoutMs() const;
    // Handles everything that has come; false once the connection is lost.
    bool Dispatch();

private:
    explicit BusConnection(sd_bus* bus)
        : fBus(bus)
    { }

    sd_bus* fBus;
    bool fLost = false;
};

// The text of a negative sd-bus return, e.g. "No such file or directory".
std::string bus_error_text(int error);

} // namespace saverhost

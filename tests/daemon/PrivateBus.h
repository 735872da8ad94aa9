// A D-Bus bus of one test's own: dbus-daemon on a socket in a temporary folder, any user allowed
// (the display tests run their programs as an unprivileged user), ended with the object.
#pragma once

#include "ChildProcess.h"
#include "TempFolder.h"

#include <string>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // As DBUS_SESSION_BUS_ADDRESS takes it; empty when the bus did not start (Error() says why).
    const std::string& Address() const { return fAddress; }
    const std::string& Error() const { return fError; }
    // Ends the bus now, as a session that goes away.
    void Stop();

private:
    TempFolder fFolder;
    ChildProcess fDaemon;
    std::string fAddress;
    std::string fError;
};

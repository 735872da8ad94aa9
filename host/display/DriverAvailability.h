// Whether the X11 or the Wayland driver can run for a request, decided from the environment alone
// and without connecting. Here in the core rather than in the drivers, so that the host can choose
// a driver without loading one (the drivers are modules of their own: DriverModule).
#pragma once

#include "display/Display.h"

#include <string>

class DriverAvailability {
public:
    // DISPLAY set, or SAVERHOST_DISPLAY=x11; not --headless. `why` receives the reason it cannot.
    static bool X11(const DisplayRequest& request, std::string* why);
    // WAYLAND_DISPLAY set and no other program's window to draw into, or SAVERHOST_DISPLAY=wayland;
    // not --headless.
    static bool Wayland(const DisplayRequest& request, std::string* why);
};

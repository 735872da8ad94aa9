// The monitors of an X server, in the order it lists them: RandR 1.5 monitors, as `xrandr
// --listmonitors` shows them (one per active output, or as configured with `xrandr
// --setmonitor`); on a server without them, its screen as the one monitor there is.
#pragma once

#include "display/MonitorGeometry.h"
#include "support/Errors.h"

#include <string>
#include <vector>

class X11Connection;

class X11MonitorList {
public:
    // Over a connection of its own, for the driver table: B_OK with at least one monitor, else a
    // status and a one-line reason.
    static status_t List(std::vector<MonitorGeometry>* monitors, std::string* error);
    // Over `connection`; `primary` receives the index of the primary one (0 when none is).
    static void List(
        X11Connection& connection, std::vector<MonitorGeometry>* monitors, size_t* primary);
};

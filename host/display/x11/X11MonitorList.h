// The monitors of the X server that DISPLAY names, in the order it lists them: RandR 1.5 monitors,
// as `xrandr --listmonitors` shows them (one per active output, or as configured with
// `xrandr --setmonitor`). libX11 and libXrandr are reached through X11Library.
#pragma once

#include "display/MonitorGeometry.h"

#include <vector>

class X11MonitorList {
public:
    // True with at least one monitor; false when DISPLAY is not set, the server cannot be
    // reached, has no RandR 1.5 or lists no monitor.
    static bool List(std::vector<MonitorGeometry>* monitors);
};

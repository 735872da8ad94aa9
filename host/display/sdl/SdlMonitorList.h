// The SDL driver's monitors: the X server's RandR monitors (X11MonitorList), as `xrandr
// --listmonitors` counts them; where RandR cannot say (no X11, an old server), SDL's displays.
#pragma once

#include "display/MonitorGeometry.h"
#include "support/Errors.h"

#include <string>
#include <vector>

class SdlMonitorList {
public:
    // B_OK with at least one monitor; otherwise a status and a one-line reason. SDL's video
    // subsystem is used (and brought up and down again if it was not up) only when X11 cannot
    // answer.
    static status_t List(std::vector<MonitorGeometry>* monitors, std::string* error);

private:
    static bool FromSdl(std::vector<MonitorGeometry>* monitors, std::string* error);
};

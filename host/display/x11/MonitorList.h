// The monitors of the display saverhost runs on, in the order the X server lists them (RandR 1.5
// monitors, as `xrandr --listmonitors` shows: one per active output, or as configured with
// `xrandr --setmonitor`). Where RandR cannot say (no X11, an old server), SDL's displays stand in.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>
#include <vector>

struct MonitorGeometry {
    std::string name;
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;
};

class MonitorList {
public:
    // B_OK with at least one monitor; otherwise a status and a one-line reason. SDL's video
    // subsystem is used (and brought up and down again if it was not up) only when X11 cannot
    // answer.
    static status_t List(std::vector<MonitorGeometry>* monitors, std::string* error);

private:
    static bool FromRandr(std::vector<MonitorGeometry>* monitors);
    static bool FromSdl(std::vector<MonitorGeometry>* monitors, std::string* error);
};

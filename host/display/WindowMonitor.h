// Which monitor a window lies on, for a saver drawing into a window made by someone else: a
// daemon that starts one saver a monitor gives each a window covering that monitor. The monitor
// is the one that holds the window's centre, and only when the window reaches into no other: a
// window over several monitors (the root window, say) is no single monitor's.
#pragma once

#include "display/MonitorGeometry.h"

#include <optional>
#include <vector>

class WindowMonitor {
public:
    // The index in `monitors` of the monitor the window at (x, y), width x height lies on, in the
    // display's pixels; nullopt when it lies on none or reaches over more than one.
    static std::optional<int32> Of(
        const std::vector<MonitorGeometry>& monitors, int32 x, int32 y, int32 width, int32 height);
};

// The monitor a saver of --all-monitors is told it covers (MonitorFanout::kMonitor), as its parent
// found it: "INDEX:NAME:WxH+X+Y", its number in the display's list, its name (which may be empty)
// and where it is, X and Y signed ("1920x1080-1920+0" is left of the origin). The place may be
// left empty ("INDEX:NAME:"), and the older "INDEX:NAME" still reads, without one. With a place, a
// saver that places its own window (X11) covers the monitor without listing them again.
#pragma once

#include "display/MonitorGeometry.h"

#include <optional>
#include <string>
#include <string_view>

struct ToldMonitor {
    int32 index = 0;
    std::string name;
    // Where it is; the name in it is `name`.
    std::optional<MonitorGeometry> place;

    // The largest place told: an X window's size and position are 16-bit.
    static constexpr int32 kMostSide = 32767;
    static constexpr int32 kMostOffset = 32767;

    // The value for the monitor `index`th of the list; the place is left empty when it is beyond
    // what Parse takes.
    static std::string Describe(int32 index, const MonitorGeometry& monitor);
    // nullopt when `value` is not of that form, or a number in it is out of range.
    static std::optional<ToldMonitor> Parse(std::string_view value);
};

// One monitor of a display: its name (an output's, as the display names it) and where it is, in
// the display's pixels.
#pragma once

#include "support/Types.h"

#include <string>

struct MonitorGeometry {
    std::string name;
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;
};

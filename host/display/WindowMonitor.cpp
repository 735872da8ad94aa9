/*
 * Tests the window's rectangle against the monitors in turn and gives up at the first one that
 * rules out a single answer.
 */
#include "display/WindowMonitor.h"

#include <algorithm>

namespace {

// Far edges are exclusive, so a window spanning 0 to 1920 does not overlap a monitor that starts
// at 1920.
bool overlaps(const MonitorGeometry& m, int64 x0, int64 y0, int64 x1, int64 y1)
{
    return std::max<int64>(m.x, x0) < std::min<int64>(int64(m.x) + m.width, x1)
        && std::max<int64>(m.y, y0) < std::min<int64>(int64(m.y) + m.height, y1);
}

} // namespace

std::optional<int32> WindowMonitor::Of(
    const std::vector<MonitorGeometry>& monitors, int32 x, int32 y, int32 width, int32 height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // In 64 bits: nothing here can overflow, whatever the server says.
    const int64 x0 = x, y0 = y, x1 = x0 + width, y1 = y0 + height;
    const int64 centreX = x0 + width / 2, centreY = y0 + height / 2;
    std::optional<int32> found;
    for (size_t i = 0; i < monitors.size(); i++) {
        const MonitorGeometry& m = monitors[i];
        if (!overlaps(m, x0, y0, x1, y1))
            continue;
        // Two monitors showing the same area both overlap, so they give no answer either.
        if (found)
            return std::nullopt;
        const bool holdsCentre = centreX >= m.x && centreX < int64(m.x) + m.width && centreY >= m.y
            && centreY < int64(m.y) + m.height;
        // An overlapped monitor without the centre settles it: another one holding the centre
        // would be a second overlap.
        if (!holdsCentre)
            return std::nullopt;
        found = int32(i);
    }
    return found;
}

// WindowMonitor: which monitor a window made by someone else lies on, so that savers started one
// a monitor (each in a window over its monitor) seed apart.
#include "display/WindowMonitor.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowMonitor, TheMonitorThatHoldsTheWindowAlone)
{
    // Side by side, of different sizes, and one to the left of the origin.
    const std::vector<MonitorGeometry> monitors { { "left", 0, 0, 800, 600 },
        { "right", 800, 0, 640, 480 }, { "far", -1280, 0, 1280, 1024 } };
    const struct {
        const char* name;
        int32 x, y, width, height;
        std::optional<int32> monitor;
    } cases[] = {
        { "the first monitor, exactly", 0, 0, 800, 600, 0 },
        { "the second monitor, exactly", 800, 0, 640, 480, 1 },
        { "left of the origin", -1280, 0, 1280, 1024, 2 },
        { "a preview inside the second", 900, 100, 200, 150, 1 },
        { "across two monitors", 600, 100, 400, 300, std::nullopt },
        { "the whole screen (the root window)", -1280, 0, 2720, 1024, std::nullopt },
        { "a pixel into the next one", 0, 0, 801, 600, std::nullopt },
        { "below the second, on none", 900, 500, 100, 50, std::nullopt },
        { "its centre on none", 700, 450, 200, 120, std::nullopt },
        { "no size", 10, 10, 0, 0, std::nullopt },
        { "far out", 2147483000, 2147483000, 2147483647, 2147483647, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowMonitor::Of(monitors, c.x, c.y, c.width, c.height), c.monitor);
    }
}

TEST(WindowMonitor, OneMonitorShownTwiceIsNoSingleMonitor)
{
    // Mirrored outputs: both show the same window, which is one saver's.
    const std::vector<MonitorGeometry> mirrored { { "a", 0, 0, 1024, 768 },
        { "b", 0, 0, 1024, 768 } };
    EXPECT_EQ(WindowMonitor::Of(mirrored, 0, 0, 1024, 768), std::nullopt);
    EXPECT_EQ(WindowMonitor::Of({}, 0, 0, 1024, 768), std::nullopt);
    EXPECT_EQ(WindowMonitor::Of({ { "only", 0, 0, 1024, 768 } }, 0, 0, 1024, 768), 0);
}

} // namespace

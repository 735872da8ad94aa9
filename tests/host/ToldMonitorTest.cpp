// The monitor an --all-monitors saver is told (SAVERHOST_MONITOR): what reads and what does not,
// that what the parent writes reads back, and when a run takes the place it is told.
#include "ToldMonitor.h"

#include "DisplayRequestBuilder.h"
#include "ParsedOptions.h"

#include <gtest/gtest.h>

namespace {

std::string place_of(const std::optional<ToldMonitor>& told)
{
    if (!told || !told->place)
        return "-";
    const MonitorGeometry& p = *told->place;
    return std::to_string(p.width) + " " + std::to_string(p.height) + " " + std::to_string(p.x)
        + " " + std::to_string(p.y);
}

} // namespace

TEST(ToldMonitor, ReadsIndexNameAndPlace)
{
    const struct {
        const char* value;
        bool reads;
        int32 index;
        const char* name;
        const char* place; // "W H X Y", "-" for none
    } cases[] = {
        { "1:right:640x480+800+0", true, 1, "right", "640 480 800 0" },
        { "0::1920x1080+0+0", true, 0, "", "1920 1080 0 0" },
        { "2:DP-1:1280x1024-1280-24", true, 2, "DP-1", "1280 1024 -1280 -24" },
        { "3:a:b:10x10+32767-32767", true, 3, "a:b", "10 10 32767 -32767" },
        // The older form, and a place left empty.
        { "0:left", true, 0, "left", "-" },
        { "0:", true, 0, "", "-" },
        { "0:left:", true, 0, "left", "-" },
        // Missing parts.
        { "", false, 0, "", "-" },
        { "left", false, 0, "", "-" },
        { ":left:1x1+0+0", false, 0, "", "-" },
        { "0:left:640x480", false, 0, "", "-" },
        { "0:left:640x480+0", false, 0, "", "-" },
        { "0:left:x480+0+0", false, 0, "", "-" },
        { "0:left:640x+0+0", false, 0, "", "-" },
        { "0:left:640+0+0", false, 0, "", "-" },
        { "0:left:640x480++0", false, 0, "", "-" },
        // Signs, spaces and junk where numbers go.
        { "-1:left:", false, 0, "", "-" },
        { "+1:left:", false, 0, "", "-" },
        { " 1:left:", false, 0, "", "-" },
        { "0:left:-640x480+0+0", false, 0, "", "-" },
        { "0:left:640x-480+0+0", false, 0, "", "-" },
        { "0:left:640x480+0+0 ", false, 0, "", "-" },
        { "0:left:640x480+0+0x", false, 0, "", "-" },
        { "0:left:640x480+0+0+0", false, 0, "", "-" },
        { "0:left:0x480+0+0", false, 0, "", "-" },
        { "0:left:640x0+0+0", false, 0, "", "-" },
        // Too large for a window, and numbers that would overflow.
        { "0:left:32768x480+0+0", false, 0, "", "-" },
        { "0:left:640x480+32768+0", false, 0, "", "-" },
        { "0:left:640x480+0-32768", false, 0, "", "-" },
        { "0:left:99999999999x480+0+0", false, 0, "", "-" },
        { "0:left:640x480+0+99999999999", false, 0, "", "-" },
        { "99999999999:left:", false, 0, "", "-" },
        { "10000:left:", false, 0, "", "-" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<ToldMonitor> told = ToldMonitor::Parse(c.value);
        ASSERT_EQ(told.has_value(), c.reads);
        if (!told)
            continue;
        EXPECT_EQ(told->index, c.index);
        EXPECT_EQ(told->name, c.name);
        EXPECT_EQ(place_of(told), c.place);
        if (told->place) {
            EXPECT_EQ(told->place->name, c.name);
        }
    }
}

// What the parent writes reads back in the child; a place no window could have is left out.
TEST(ToldMonitor, WhatIsDescribedReadsBack)
{
    const struct {
        int32 index;
        MonitorGeometry monitor;
        const char* value;
        bool hasPlace;
    } cases[] = {
        { 0, { "left", 0, 0, 800, 600 }, "0:left:800x600+0+0", true },
        { 1, { "", -1920, -5, 1920, 1080 }, "1::1920x1080-1920-5", true },
        { 2, { "a:b", 3, 4, 5, 6 }, "2:a:b:5x6+3+4", true },
        { 3, { "huge", 0, 0, 40000, 600 }, "3:huge:", false },
        { 4, { "far", 0, 40000, 800, 600 }, "4:far:", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string value = ToldMonitor::Describe(c.index, c.monitor);
        EXPECT_EQ(value, c.value);
        const std::optional<ToldMonitor> told = ToldMonitor::Parse(value);
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(told->index, c.index);
        EXPECT_EQ(told->name, c.monitor.name);
        ASSERT_EQ(told->place.has_value(), c.hasPlace);
        if (c.hasPlace) {
            EXPECT_EQ(told->place->x, c.monitor.x);
            EXPECT_EQ(told->place->y, c.monitor.y);
            EXPECT_EQ(told->place->width, c.monitor.width);
            EXPECT_EQ(told->place->height, c.monitor.height);
        }
    }
}

// Only the monitor --monitor asks for takes the place told, by number or by name.
TEST(ToldMonitor, ARunTakesThePlaceOnlyForTheMonitorItCovers)
{
    const struct {
        std::vector<std::string> args;
        const char* told;
        bool taken;
    } cases[] = {
        { { "save", "--monitor", "1" }, "1:right:640x480+800+0", true },
        { { "save", "--monitor", "right" }, "1:right:640x480+800+0", true },
        { { "save", "--monitor", "0" }, "1:right:640x480+800+0", false },
        { { "save", "--monitor", "left" }, "1:right:640x480+800+0", false },
        { { "save", "--monitor", "1" }, "1:right:", false },
        { { "save", "--monitor", "1" }, "1:right:640x480", false },
        { { "save", "--monitor", "1" }, nullptr, false },
        // Without --monitor nothing is covered, whatever is told.
        { { "save" }, "0:left:800x600+0+0", false },
        { { "save", "--fullscreen" }, "0:left:800x600+0+0", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.told ? c.told : "(unset)") + " " + c.args.back());
        DisplayRequest request = make_display_request(parsed(c.args), "/lib/HostProbe.so");
        take_told_monitor(c.told, &request);
        EXPECT_EQ(request.monitorPlace.has_value(), c.taken);
    }
}

// How OrrenKorve.so paints, call by call: loaded with dlopen and saving through its exports into
// a recording view in a real headless window, whose first picture is checked against the order
// the pixels must come in (column by column, each from top to bottom), one lock of the window for
// each pixel, the colour set before the pixel is stroked, and the lock held at both calls.
#include "AddonTest.h"
#include "PaintTrace.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

bool is_live(thread_id thread)
{
    for (const thread_info& info : list_threads())
        if (info.thread == thread)
            return true;
    return false;
}

// The first render thread's calls, or empty while it has not painted its last pixel and ended.
std::vector<PaintEvent> first_render(const std::vector<PaintEvent>& events, int32 pixels)
{
    thread_id render = -1;
    for (const PaintEvent& event : events)
        if (event.kind == PaintEvent::kSetHighColor) {
            render = event.thread;
            break;
        }
    std::vector<PaintEvent> mine;
    int32 strokes = 0;
    for (const PaintEvent& event : events)
        if (event.thread == render) {
            mine.push_back(event);
            strokes += event.kind == PaintEvent::kStrokeLine;
        }
    if (render < 0 || strokes < pixels || is_live(render))
        return {};
    return mine;
}

std::string describe(const PaintEvent& event)
{
    std::ostringstream out;
    switch (event.kind) {
    case PaintEvent::kLock:
        return "lock";
    case PaintEvent::kUnlock:
        return "unlock";
    case PaintEvent::kSetHighColor:
        out << "colour";
        break;
    case PaintEvent::kStrokeLine:
        out << "stroke (" << event.start.x << ", " << event.start.y << ")";
        if (event.end.x != event.start.x || event.end.y != event.start.y)
            out << " to (" << event.end.x << ", " << event.end.y << ")";
        if (event.stroke != B_SOLID_HIGH)
            out << " not in the high colour";
        break;
    }
    if (event.locksHeld != 1)
        out << " holding " << event.locksHeld << " locks";
    return out.str();
}

class PaintOrder : public AddonTest {
protected:
    PaintOrder()
        : AddonTest(ADDON_PATH_OrrenKorve, kInitialized)
    { }
};

TEST_F(PaintOrder, PixelByPixelColumnByColumnEachUnderItsOwnLock)
{
    // Bounds (0, 0, 5, 3): W 5 and H 3, so 6 columns of 4 pixels. Not square, so that rows for
    // columns would show.
    const int32 columns = 6, rows = 4;
    HeadlessWindow& window = Window(20, 20, false);
    RecordingView* view = new RecordingView(BRect(0, 0, columns - 1, rows - 1));
    window.HostView()->AddChild(view);
    start_paint_trace(window.Window(), view);
    lib->module_start_saving(view);
    window.Window()->Show();

    std::vector<PaintEvent> events;
    EXPECT_TRUE(wait_until([&] {
        events = first_render(paint_trace(), columns * rows);
        return !events.empty();
    })) << "no whole picture was painted";
    lib->module_stop_saving();
    stop_paint_trace();
    if (events.empty())
        return;

    // The bounds are read under a lock of their own, then every pixel gets its own.
    std::vector<std::string> expected { "lock", "unlock" };
    for (int32 i = 0; i < columns; i++)
        for (int32 j = 0; j < rows; j++) {
            std::ostringstream stroke;
            stroke << "stroke (" << i << ", " << j << ")";
            expected.insert(expected.end(), { "lock", "colour", stroke.str(), "unlock" });
        }
    std::vector<std::string> actual;
    for (const PaintEvent& event : events)
        actual.push_back(describe(event));
    EXPECT_EQ(actual, expected);

    // Each pixel is stroked in the colour set just before it.
    for (size_t n = 1; n < events.size(); n++) {
        if (events[n].kind == PaintEvent::kStrokeLine
            && events[n - 1].kind == PaintEvent::kSetHighColor) {
            EXPECT_EQ(events[n].colour, events[n - 1].colour) << "event " << n;
        }
    }
}

} // namespace

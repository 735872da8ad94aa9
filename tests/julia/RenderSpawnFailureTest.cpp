// OrrenKorve.so through its exports when the render thread cannot be made: the saver keeps
// ticking, never asks again and paints no further picture.
#include "AddonTest.h"
#include "SpawnFailure.h"
#include "interface/BWindow.h"

#include <gtest/gtest.h>

namespace {

// Read without the lock, so that reading adds no acquisition of its own.
WindowStats stats_of(BWindow* window)
{
    return window->Stats();
}

class RenderSpawnFailure : public AddonTest {
protected:
    RenderSpawnFailure()
        : AddonTest(ADDON_PATH_OrrenKorve, kInitialized)
    { }
};

TEST_F(RenderSpawnFailure, RenderingStaysOnAndNoFurtherPictureComes)
{
    HeadlessWindow& window = Window(8, 6);

    // The first picture is painted whole; making the thread for the second fails.
    fail_spawn("KorveSaverThread", 2);
    lib->module_start_saving(window.HostView());
    EXPECT_TRUE(wait_until([] { return spawn_attempts() >= 2; }));
    EXPECT_TRUE(
        wait_until([] { return count_named(live_thread_names(), "KorveSaverThread") == 0; }));
    const WindowStats failed = stats_of(window.Window());
    EXPECT_EQ(failed.pixelsDrawn, 8u * 6u);

    // The tick thread goes on locking the window every tick...
    EXPECT_TRUE(wait_until([&] {
        return stats_of(window.Window()).lockAcquisitions >= failed.lockAcquisitions + 25;
    }));
    // ...but, still rendering as far as it knows, it asks for no thread and nothing is painted.
    EXPECT_EQ(spawn_attempts(), 2);
    EXPECT_EQ(stats_of(window.Window()).pixelsDrawn, failed.pixelsDrawn);

    lib->module_stop_saving();
    fail_spawn(nullptr, 0);
    // The clean-up, and that no saver thread is left, are the fixture's.
}

} // namespace

// OrrenKorve's ticks, seen as the render threads they start: in a window too small for a picture
// to take a tick's time, unpaced, every tick finds the last picture done and starts the next, so
// the spawns of "KorveSaverThread" come one tick apart (SpawnLog.h).
#include "AddonTest.h"
#include "SpawnLog.h"
#include "interface/BWindow.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace {

// Every saver of the module pauses this long after a cycle.
constexpr bigtime_t kInterval = 20000;

class JuliaTicks : public AddonTest {
protected:
    JuliaTicks()
        : AddonTest(ADDON_PATH_OrrenKorve, kInitialized)
    { }
};

} // namespace

// Never closer than the interval, the closest two within 15% of it, and one pause between the
// window's showing and the first picture. Noise only lengthens a gap, so the closest of many is
// the interval itself, and a longer pause (a quarter more) makes every gap longer than the bound.
TEST_F(JuliaTicks, PicturesStartOneTickApartAfterOnePauseOnceTheWindowShows)
{
    constexpr size_t kGaps = 40;
    log_spawns("KorveSaverThread");
    HeadlessWindow& window = Window(2, 2, false);
    BWindow* w = window.Window();
    lib->module_start_saving(window.HostView());
    // The tick thread polls the hidden window, a lock each time.
    const uint64 locks = w->LockAcquisitions();
    ASSERT_TRUE(wait_until([&] { return w->LockAcquisitions() >= locks + 2; }));
    bigtime_t shown;
    {
        // Held for a few intervals, so that the tick thread waits for the lock when it goes, and
        // a first tick without the pause would follow at once.
        AutoLocker<BWindow> lock(w);
        w->Show();
        snooze(3 * kInterval);
        shown = system_time();
    }
    ASSERT_TRUE(wait_until([&] { return logged_spawns().size() > kGaps; }));
    lib->module_stop_saving();

    std::vector<bigtime_t> spawns = logged_spawns();
    EXPECT_GE(spawns[0] - shown, kInterval) << "no pause before the first Tick";
    bigtime_t closest = INT64_MAX;
    for (size_t i = 1; i <= kGaps; i++) {
        const bigtime_t gap = spawns[i] - spawns[i - 1];
        EXPECT_GE(gap, kInterval) << "picture " << i;
        closest = std::min(closest, gap);
    }
    EXPECT_LT(closest, kInterval * 115 / 100);
}

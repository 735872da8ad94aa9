// OrrenKorve's settings panel through the add-on's exports when an allocation fails while the
// panel holds the host window's lock: whichever one fails, the panel does without what it could
// not make, the window is unlocked afterwards and the panel closes cleanly.
#include "AddonTest.h"
#include "AllocationFailure.h"
#include "interface/BWindow.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

class CreditPanelAllocation : public AddonTest {
protected:
    CreditPanelAllocation()
        : AddonTest(ADDON_PATH_OrrenKorve, kInitialized)
    { }

    void TearDown() override
    {
        stop_failing_allocations();
        StopAll();
        window.reset();
        AddonTest::TearDown();
    }

    // Opens the panel in a new window with the nth allocation under its lock (or, `outside`,
    // outside it) failing (0: none); returns how many allocations were made there.
    int64 OpenPanel(int64 nth, bool outside = false)
    {
        window = std::make_unique<HeadlessWindow>(400, 300);
        (outside ? fail_allocation_outside_lock : fail_allocation_under_lock)(
            window->Window(), lib->Symbol("module_start_config"), nth);
        lib->module_start_config(window->HostView());
        return stop_failing_allocations();
    }

    // Whether a thread other than this one can take the window's lock. When this thread still
    // holds it, it is given up first (after noting so), so that the test can go on.
    bool LockableFromAnotherThread()
    {
        BWindow* w = window->Window();
        std::atomic<bool> locked { false };
        std::thread other([&] {
            if (w->Lock()) {
                locked = true;
                w->Unlock();
            }
        });
        bool lockable = wait_until([&] { return locked.load(); }, 2000000);
        bool heldHere = w->IsLocked();
        while (w->IsLocked())
            w->Unlock();
        other.join();
        return lockable && !heldHere;
    }

    // The window unlocked, the panel closed and its window gone leave none of the panel's
    // threads.
    void ExpectClosedCleanly()
    {
        EXPECT_TRUE(LockableFromAnotherThread());
        lib->module_stop_config();
        window.reset();
        EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
        EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
        EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 0);
    }

    std::unique_ptr<HeadlessWindow> window;
};

TEST_F(CreditPanelAllocation, EveryFailureUnderTheLockLeavesTheWindowUnlocked)
{
    const int64 count = OpenPanel(0);
    // The strip, and its copy of the text.
    ASSERT_EQ(count, 2);
    ASSERT_TRUE(LockableFromAnotherThread());
    lib->module_stop_config();

    // What the failure costs the panel: nothing is thrown, it does less. Without the strip only
    // the preview goes in; without the copy of the text the strip shows none.
    const int32 childrenLeft[] = { 1, 2 };
    for (int64 nth = 1; nth <= count; nth++) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " of " << count);
        OpenPanel(nth);
        EXPECT_TRUE(allocation_failed());
        EXPECT_EQ(window->HostView()->CountChildren(), childrenLeft[nth - 1]);
        ExpectClosedCleanly();
    }
}

// The preview (its view and its saver) is made before the panel takes the lock: whichever of those
// allocations fails, the panel opens without what it could not make and closes cleanly.
TEST_F(CreditPanelAllocation, EveryFailureBeforeTheLockLeavesAPanelThatCloses)
{
    const int64 count = OpenPanel(0, true);
    // The panel itself, the preview's view and the preview's saver.
    ASSERT_EQ(count, 3);
    lib->module_stop_config();
    window.reset();

    // Without the panel nothing goes in; without the preview's view only the strip; without its
    // saver the preview stays empty beside the strip.
    const int32 childrenLeft[] = { 0, 1, 2 };
    for (int64 nth = 1; nth <= count; nth++) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " of " << count);
        OpenPanel(nth, true);
        EXPECT_TRUE(allocation_failed());
        EXPECT_EQ(window->HostView()->CountChildren(), childrenLeft[nth - 1]);
        ExpectClosedCleanly();
    }
}

} // namespace

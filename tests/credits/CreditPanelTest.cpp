// OrrenKorve's settings panel through the add-on's exports, in a headless host window: where the
// preview and the credit strip go, what a host view without a window gets, and the threads.
#include "AddonTestSupport.h"
#include "interface/BFont.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/FixedMetricsFace.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr rgb_color kHostColour { 40, 80, 120, 255 };

class CreditPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
        lib.module_initialize(nullptr);
    }

    void TearDown() override
    {
        // As a host does, whatever the test got to: the panel goes before the view it lives in.
        lib.module_stop_config();
        window.reset();
        void* buffer = nullptr;
        int32 size = 0;
        lib.module_cleanup(&buffer, &size);
        free(buffer);
        EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
        EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
    }

    AddonLibrary lib { ADDON_PATH_OrrenKorve };
    std::unique_ptr<HeadlessWindow> window;
};

TEST_F(CreditPanel, PreviewAboveAStripOneLineHighWithAFreeRowBetween)
{
    window = std::make_unique<HeadlessWindow>(400, 300);
    BView* host = window->HostView();
    BFont font(std::make_shared<FixedMetricsFace>(9.0f, 3.0f, 0.0f, 7.0f), 12.0f);
    ASSERT_TRUE(window->Window()->Lock());
    host->SetFont(&font);
    host->SetViewColor(kHostColour);
    host->Invalidate();
    window->Window()->Unlock();

    lib.module_start_config(host);

    ASSERT_TRUE(window->Window()->Lock());
    ASSERT_EQ(host->CountChildren(), 2);
    // h = (9 + 3 + 0) * 1.3 = 15.6: the strip from 299 - 14.6, the preview down to 299 - 16.6.
    BView* strip = host->ChildAt(0);
    BView* preview = host->ChildAt(1);
    EXPECT_FLOAT_EQ(strip->Frame().left, 0);
    EXPECT_FLOAT_EQ(strip->Frame().top, 284.4f);
    EXPECT_FLOAT_EQ(strip->Frame().right, 399);
    EXPECT_FLOAT_EQ(strip->Frame().bottom, 299);
    EXPECT_EQ(strip->ResizingMode(), uint32(B_FOLLOW_LEFT | B_FOLLOW_TOP));
    EXPECT_EQ(strip->Flags(), uint32(B_WILL_DRAW));
    EXPECT_EQ(strip->ViewColor(), kHostColour) << "the strip takes its parent's background";
    EXPECT_FLOAT_EQ(preview->Frame().left, 0);
    EXPECT_FLOAT_EQ(preview->Frame().top, 0);
    EXPECT_FLOAT_EQ(preview->Frame().right, 399);
    EXPECT_FLOAT_EQ(preview->Frame().bottom, 282.4f);
    EXPECT_EQ(preview->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
    EXPECT_EQ(preview->Flags(), uint32(B_WILL_DRAW));
    window->Window()->Unlock();

    // The preview saver paints (alpha 0) down to row 282; row 283 is the host view's.
    EXPECT_TRUE(wait_until([&] { return pixel_at(window->Window(), 200, 282).alpha == 0; }));
    EXPECT_EQ(pixel_at(window->Window(), 200, 283), kHostColour);
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 1);
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 1);

    // Closing the panel stops the preview's saver; the strip keeps scrolling with the host's view
    // and its thread ends when the host disposes of that view.
    lib.module_stop_config();
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
    EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 1);
    window.reset();
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 0);
}

TEST_F(CreditPanel, TheStripScrollsByItself)
{
    window = std::make_unique<HeadlessWindow>(400, 300);
    lib.module_start_config(window->HostView());
    ASSERT_TRUE(window->Window()->Lock());
    ASSERT_EQ(window->HostView()->CountChildren(), 2);
    BView* strip = window->HostView()->ChildAt(0);
    window->Window()->Unlock();
    EXPECT_TRUE(wait_until([&] {
        if (!window->Window()->Lock())
            return false;
        float left = strip->Bounds().left;
        window->Window()->Unlock();
        return left >= 3.0f;
    }));
}

TEST_F(CreditPanel, AHostViewWithoutAWindowGetsNoChildren)
{
    BView* host = new BView(BRect(0, 0, 399, 299), "host", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    lib.module_start_config(host);
    EXPECT_EQ(host->CountChildren(), 0);
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 0);
    // Its preview saver polls the unplaced preview until the panel goes.
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 1);
    lib.module_stop_config();
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
    delete host;
}

} // namespace

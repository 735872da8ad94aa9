// OrrenKorve's settings panel through the add-on's exports, in a headless host window: where the
// preview and the credit strip go, what a host view without a window gets, and the threads.
#include "AddonTest.h"
#include "SleepLog.h"
#include "interface/BFont.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/FixedMetricsFace.h"
#include "kernel/Kernel.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr rgb_color kHostColour { 40, 80, 120, 255 };
constexpr const char* kCreditLine = "OrrenKorve version 1.0.1, by Vera Quist";

class CreditPanel : public AddonTest {
protected:
    CreditPanel()
        : AddonTest(ADDON_PATH_OrrenKorve, kInitialized)
    { }

    void TearDown() override
    {
        // The panel goes before the view it lives in.
        StopAll();
        window.reset();
        AddonTest::TearDown();
        EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
    }

    // Opens the panel in a new window of that size; its credit strip, or null.
    BView* OpenPanelStrip(int32 width, int32 height)
    {
        window = std::make_unique<HeadlessWindow>(width, height);
        lib->module_start_config(window->HostView());
        if (!window->Window()->Lock())
            return nullptr;
        BView* strip
            = window->HostView()->CountChildren() == 2 ? window->HostView()->ChildAt(0) : nullptr;
        window->Window()->Unlock();
        return strip;
    }

    // Where the strip has scrolled to, read under the lock.
    float ScrollPosition(BView* strip)
    {
        EXPECT_TRUE(window->Window()->Lock());
        float left = strip->Bounds().left;
        window->Window()->Unlock();
        return left;
    }

    // The window a test opens the panel in, and may close or replace before the end.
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

    lib->module_start_config(host);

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
    EXPECT_EQ(thread_priorities("Scroller"), std::vector<int32> { 5 });
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 1);

    // Closing the panel stops the preview's saver; the strip keeps scrolling with the host's view
    // and its thread ends when the host disposes of that view.
    lib->module_stop_config();
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
    EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 1);
    window.reset();
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 0);
}

TEST_F(CreditPanel, TheStripScrollsByItself)
{
    BView* strip = OpenPanelStrip(400, 300);
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(wait_until([&] { return ScrollPosition(strip) >= 3.0f; }));
}

// The pace the strip's thread asks for, exactly: 30 ms between steps, every time.
TEST_F(CreditPanel, TheStripsThreadAsksFor30MillisecondsBetweenSteps)
{
    log_sleeps("Scroller");
    ASSERT_NE(OpenPanelStrip(400, 300), nullptr);
    ASSERT_TRUE(wait_until([] { return logged_sleeps().size() >= 5; }));
    for (const bigtime_t asked : logged_sleeps())
        EXPECT_EQ(asked, 30000);
    log_sleeps(nullptr);
}

TEST_F(CreditPanel, TheStripStepsEvery30Milliseconds)
{
    // Wide, so that a pass (frame plus text, one step each) lasts far longer than the test.
    BView* strip = OpenPanelStrip(800, 300);
    ASSERT_NE(strip, nullptr);
    const bigtime_t start = system_time();
    const float first = ScrollPosition(strip);
    snooze(1500000);
    const float last = ScrollPosition(strip);
    const double paced = double(system_time() - start) / 30000.0;
    // Bounds generous enough for a loaded machine, still far from a tenth or ten times the pace.
    EXPECT_GE(last - first, paced / 3) << "too slow";
    EXPECT_LE(last - first, paced * 1.5 + 2) << "too fast";
}

TEST_F(CreditPanel, TheStripShowsTheCreditLine)
{
    BView* strip = OpenPanelStrip(800, 300);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(window->Window()->Lock());
    const BRect frame = strip->Frame();
    // Scrolled by hand, under the lock the scroll messages wait for, to where the whole text
    // shows: it starts at the strip's unscrolled right edge.
    const float scroll = 500;
    strip->ScrollTo(BPoint(scroll, 0));

    // The same line drawn by the test the same way, in a plain view of the same frame.
    HeadlessWindow reference(800, 300);
    ASSERT_TRUE(reference.Window()->Lock());
    BView* line = new BView(frame, "line", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    reference.HostView()->AddChild(line);
    line->SetViewColor(reference.HostView()->ViewColor());
    line->ScrollTo(BPoint(scroll, 0));
    BFont font;
    line->GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    const float width = frame.right - frame.left;
    ASSERT_LE(line->StringWidth(kCreditLine), scroll);
    line->DrawString(
        kCreditLine, BPoint(width, (frame.bottom - frame.top) - height.descent), nullptr);

    int32 differing = 0, inked = 0;
    for (int32 y = int32(frame.top); y <= 299; y++)
        for (int32 x = 0; x < 800; x++) {
            rgb_color shown = window->Window()->Pixels().PixelAt(x, y);
            rgb_color drawn = reference.Window()->Pixels().PixelAt(x, y);
            differing += shown != drawn;
            inked += drawn != reference.HostView()->ViewColor();
        }
    reference.Window()->Unlock();
    window->Window()->Unlock();
    EXPECT_GT(inked, 100) << "the reference shows no text";
    EXPECT_EQ(differing, 0);
}

TEST_F(CreditPanel, APreviewTheHostTookBackIsNotDeletedByThePanel)
{
    window = std::make_unique<HeadlessWindow>(400, 300);
    ExpectATakenBackPreviewOutlivesThePanel(window->HostView());
}

TEST_F(CreditPanel, AHostViewWithoutAWindowGetsNoChildren)
{
    BView* host = new BView(BRect(0, 0, 399, 299), "host", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    lib->module_start_config(host);
    EXPECT_EQ(host->CountChildren(), 0);
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 0);
    // Its preview saver polls the unplaced preview until the panel goes.
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 1);
    lib->module_stop_config();
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
    delete host;
}

} // namespace

// The headless driver through the Display interface alone, as the host uses it: the model for a
// driver's own tests. A new driver's tests do the same on its display (a real server of its own
// per test, see tests/display/), and look at the pixels that arrive there.
#include "display/headless/HeadlessDisplay.h"

#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/AutoLocker.h"

#include <gtest/gtest.h>

namespace {

constexpr rgb_color kGrey { 128, 128, 128, 255 };
constexpr rgb_color kRed { 255, 0, 0, 255 };

TEST(HeadlessDisplay, TakesTheSizeAskedForElseItsDefault)
{
    // In the first row sizeGiven is false, so its 0x0 is ignored and the default size is used. The
    // last row gives a size, and there a zero side is refused.
    const struct {
        bool sizeGiven;
        int32 width, height;
        status_t status;
        int32 shownWidth, shownHeight;
    } cases[] = {
        { false, 0, 0, B_OK, HeadlessDisplay::kDefaultWidth, HeadlessDisplay::kDefaultHeight },
        { true, 320, 200, B_OK, 320, 200 },
        { true, 1, 1, B_OK, 1, 1 },
        { true, 0, 200, B_BAD_VALUE, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        HeadlessDisplay display;
        DisplayRequest request;
        request.sizeGiven = c.sizeGiven;
        request.width = c.width;
        request.height = c.height;
        std::string error;
        ASSERT_EQ(display.Open(request, &error), c.status) << error;
        // After a refused Open there is no size to compare, so the zeros in that row are never
        // looked at.
        if (c.status != B_OK)
            continue;
        EXPECT_EQ(display.Width(), c.shownWidth);
        EXPECT_EQ(display.Height(), c.shownHeight);
        EXPECT_EQ(display.Scale(), 1);
        EXPECT_STREQ(display.Name(), "headless");
    }
}

TEST(HeadlessDisplay, PresentsWhatChangedIntoItsShadowAndNothingElse)
{
    HeadlessDisplay display;
    DisplayRequest request;
    request.sizeGiven = true;
    request.width = 16;
    request.height = 8;
    // Nobody would see a read-out: none goes anywhere.
    request.showFps = true;
    std::string error;
    ASSERT_EQ(display.Open(request, &error), B_OK) << error;
    BWindow* window = new BWindow(BRect(0, 0, 15, 7), "headless");
    BView* view = new BView(window->Bounds(), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(kGrey);
    window->AddChild(view);
    display.Attach(window);
    EXPECT_EQ(display.Shadow(), nullptr);

    auto shadow_is_window = [&] {
        AutoLocker<BWindow> lock(window);
        return display.Shadow() != nullptr
            && display.Shadow()->Pixels() == window->Pixels().Pixels();
    };
    display.Present();
    EXPECT_TRUE(shadow_is_window());
    EXPECT_EQ(display.FramesUploaded(), 1u);
    EXPECT_EQ(display.PixelsUploaded(), 16u * 8u);

    for (int i = 0; i < 3; i++) {
        const DisplayEvents events = display.Poll();
        EXPECT_FALSE(events.closed || events.endedByInput || events.resized);
        display.Present();
    }
    EXPECT_EQ(display.FramesUploaded(), 1u) << "an unchanged window sends nothing";

    {
        AutoLocker<BWindow> lock(window);
        view->SetHighColor(kRed);
        view->FillRect(BRect(2, 0, 3, 7));
    }
    display.Present();
    EXPECT_TRUE(shadow_is_window());
    EXPECT_EQ(display.FramesUploaded(), 2u);
    EXPECT_EQ(display.PixelsUploaded(), 16u * 8u + 2u * 8u);

    // Nobody sees these frames: none is due of its own.
    EXPECT_EQ(display.NextFrame(), Display::Clock::time_point::max());

    display.Attach(nullptr);
    display.Close();
    window->Quit();
}

// For --stats, frames nobody sees are due all the same, 60 a second, as a screen would get them.
TEST(HeadlessDisplay, PresentsUnseenFramesOnlyWhenAsked)
{
    HeadlessDisplay display;
    DisplayRequest request;
    request.sizeGiven = true;
    request.width = 4;
    request.height = 4;
    request.presentUnseen = true;
    std::string error;
    ASSERT_EQ(display.Open(request, &error), B_OK) << error;
    BWindow* window = new BWindow(BRect(0, 0, 3, 3), "headless");
    display.Attach(window);
    const Display::Clock::time_point first = display.NextFrame();
    display.Present();
    EXPECT_EQ(display.ChangesFd(), window->ChangesFd()) << "nothing to show";
    {
        AutoLocker<BWindow> lock(window);
        window->Pixels().SetPixel(1, 1, rgb_color { 255, 0, 0, 255 });
    }
    EXPECT_EQ(display.ChangesFd(), -1);
    EXPECT_NE(display.NextFrame(), Display::Clock::time_point::max());
    EXPECT_GT(display.NextFrame(), first);
    display.Attach(nullptr);
    display.Close();
    window->Quit();
}

} // namespace

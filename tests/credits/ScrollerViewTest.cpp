// ScrollerView on its own, in a real headless window, driven by hand: scroll messages delivered
// straight to MessageReceived while the test holds the window lock (so the view's own thread,
// whose messages wait in the queue meanwhile, cannot interleave), and the pixels read back.
#include "credits/ScrollerView.h"

#include "AddonTestSupport.h"
#include "app/BMessage.h"
#include "interface/BFont.h"
#include "interface/BWindow.h"
#include "interface/FixedMetricsFace.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr rgb_color kHostColour { 40, 80, 120, 255 };
constexpr rgb_color kText { 0, 0, 0, 255 }; // a new view's high colour

class ScrollerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Window()->Lock());
        window.HostView()->SetViewColor(kHostColour);
        window.HostView()->Invalidate();
    }

    void TearDown() override { window.Window()->Unlock(); }

    // A strip at the host view's (0, 50) with text of advance 10 a character; the font is set
    // before attaching, so the measurements see it.
    ScrollerView* AddStrip(float right, const char* text)
    {
        ScrollerView* strip = new ScrollerView(BRect(0, 50, right, 65), B_EMPTY_STRING, text,
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
        strip->SetFont(&font);
        window.HostView()->AddChild(strip);
        return strip;
    }

    static float Scroll(ScrollerView* strip)
    {
        BMessage scroll(1);
        strip->MessageReceived(&scroll);
        return strip->Bounds().left;
    }

    rgb_color Pixel(int32 x, int32 y) { return window.Window()->Pixels().PixelAt(x, y); }

    bool StripHasText()
    {
        for (int32 y = 50; y <= 65; y++)
            for (int32 x = 0; x < 400; x++)
                if (Pixel(x, y) == kText)
                    return true;
        return false;
    }

    HeadlessWindow window { 400, 100 };
    BFont font { std::make_shared<FixedMetricsFace>(9.0f, 3.0f, 0.0f, 10.0f), 12.0f };
};

TEST_F(ScrollerViewTest, ScrollPositionsRunOnePassThenStartOver)
{
    const struct {
        float right; // frameWidth, since the strip starts at 0
        const char* text; // textWidth 10 a character
        int last; // the last position of a pass
    } cases[] = {
        { 300, "twenty characters!!!", 500 }, // 300 + 200: 0 .. 500, 501 positions
        { 290.5f, "A", 300 }, // 300.5: 0 .. 300
        { 300, "", 300 }, // nothing to see: frameWidth + 1 positions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScrollerView* strip = AddStrip(c.right, c.text);
        for (int pass = 0; pass < 2; pass++)
            for (int p = 0; p <= c.last; p++)
                ASSERT_EQ(Scroll(strip), float(p)) << "pass " << pass;
        EXPECT_EQ(Scroll(strip), 0.0f);
        strip->RemoveSelf();
        delete strip;
    }
}

TEST_F(ScrollerViewTest, OtherMessagesChangeNothing)
{
    ScrollerView* strip = AddStrip(300, "abc");
    for (int p = 0; p < 5; p++)
        Scroll(strip);
    BMessage other(2), zero(0);
    strip->MessageReceived(&other);
    strip->MessageReceived(&zero);
    strip->MessageReceived(nullptr);
    EXPECT_EQ(strip->Bounds().left, 4.0f);
    EXPECT_EQ(Scroll(strip), 5.0f);
}

TEST_F(ScrollerViewTest, TextEntersAtTheRightEdgeAndHasLeftWhenThePassEnds)
{
    // frameWidth 300 (pixel columns 0 .. 300), textWidth 20: the pass is 0 .. 320.
    ScrollerView* strip = AddStrip(300, "AB");
    // The strip takes its parent's background.
    EXPECT_EQ(strip->ViewColor(), kHostColour);
    Scroll(strip); // position 0
    EXPECT_EQ(Pixel(300, 60), kText) << "the text starts at the last pixel column";
    EXPECT_EQ(Pixel(299, 60), kHostColour);
    EXPECT_EQ(Pixel(300, 53), kHostColour) << "above the text: ascent 9 over the baseline";
    EXPECT_EQ(Pixel(300, 54), kText);
    EXPECT_EQ(Pixel(300, 65), kText) << "descent 3 below the baseline, 3 above the bottom";
    for (int p = 1; p <= 319; p++)
        Scroll(strip);
    EXPECT_EQ(Pixel(0, 60), kText) << "at 319 the last text column is at the left edge";
    EXPECT_EQ(Pixel(1, 60), kHostColour);
    EXPECT_EQ(Scroll(strip), 320.0f);
    EXPECT_FALSE(StripHasText()) << "at the end of the pass the text has left";
    EXPECT_EQ(Scroll(strip), 0.0f);
    EXPECT_EQ(Pixel(300, 60), kText) << "and it enters again";
}

TEST_F(ScrollerViewTest, OneThreadThroughAttachingAgainAndNoneAfterDeletion)
{
    ScrollerView* strip = AddStrip(300, "abc");
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 1);
    EXPECT_EQ(strip->frameWidth, 300.0f);
    EXPECT_EQ(strip->textWidth, 30.0f);

    // Out of the window, made wider and attached again: still one thread, new measurements.
    strip->RemoveSelf();
    strip->ResizeTo(200, 15);
    window.HostView()->AddChild(strip);
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 1);
    EXPECT_EQ(strip->frameWidth, 200.0f);
    EXPECT_EQ(Scroll(strip), 0.0f);

    strip->RemoveSelf();
    delete strip;
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 0);
}

TEST_F(ScrollerViewTest, DeletingANeverAttachedStripIsHarmless)
{
    delete new ScrollerView(BRect(0, 0, 10, 10), "", nullptr, 0, 0);
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 0);
}

TEST_F(ScrollerViewTest, AttachedWithoutAParentKeepsItsOwnBackground)
{
    ScrollerView* strip = new ScrollerView(
        BRect(0, 50, 300, 65), B_EMPTY_STRING, "top", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    strip->SetViewColor(make_color(1, 2, 3));
    window.Window()->AddChild(strip);
    EXPECT_EQ(strip->Parent(), nullptr);
    EXPECT_EQ(strip->ViewColor(), make_color(1, 2, 3));
    EXPECT_EQ(count_named(live_thread_names(), "Scroller"), 1);
    window.Window()->RemoveChild(strip);
    delete strip;
}

// The thread itself, unattended: the window's thread delivers its messages and the view scrolls.
TEST(ScrollerViewThread, ScrollsTheViewByItself)
{
    HeadlessWindow window(400, 100);
    ScrollerView* strip = new ScrollerView(
        BRect(0, 50, 300, 65), B_EMPTY_STRING, "moving", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    ASSERT_TRUE(window.Window()->Lock());
    window.HostView()->AddChild(strip);
    window.Window()->Unlock();
    EXPECT_TRUE(wait_until([&] {
        if (!window.Window()->Lock())
            return false;
        float left = strip->Bounds().left;
        window.Window()->Unlock();
        return left >= 2.0f;
    }));
    EXPECT_EQ(scroller_main(nullptr), 0);
}

} // namespace

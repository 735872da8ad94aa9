// FpsOverlay: the figures it shows, where its box goes and what it paints there.
#include "display/FpsOverlay.h"

#include "interface/BWindow.h"
#include "interface/FontFace.h"

#include <gtest/gtest.h>

namespace {

using Clock = FpsOverlay::Clock;

WindowStats stats(uint64 frames, uint64 pixels)
{
    // The order differs from the parameters: pixels come first and frames third. The other two
    // fields stay 0.
    return WindowStats { pixels, 0, frames, 0 };
}

class FpsOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* error = nullptr;
        ASSERT_NE(default_font_face(&error), nullptr) << error;
    }

    // An overlay that has seen its first figures at fStart.
    void Start(FpsOverlay& overlay, uint64 frames = 0, uint64 pixels = 0)
    {
        // The first Update returns true since the text goes from nothing to "-- fps". Its totals
        // become the base that later figures are measured from.
        ASSERT_TRUE(overlay.Update(stats(frames, pixels), fStart));
    }

    // Times are handed to Update, so the tests step through intervals without sleeping.
    const Clock::time_point fStart = Clock::now();
};

TEST_F(FpsOverlayTest, FiguresComeAfterTheFirstInterval)
{
    FpsOverlay overlay;
    Start(overlay, 7, 1000);
    EXPECT_EQ(overlay.Text(), "-- fps");
    EXPECT_FALSE(overlay.Update(stats(20, 5000), fStart + FpsOverlay::kUpdateInterval / 2));
    EXPECT_EQ(overlay.Text(), "-- fps");
}

TEST_F(FpsOverlayTest, ShowsFramesAndPixelsASecondSinceTheLastFigures)
{
    const struct {
        // Half a second doubles the counts: 30 frames give 60.0 fps, 600000 pixels 1.20 Mpx/s, and
        // 1500 pixels 3.0 kpx/s.
        uint64 frames, pixels; // in one interval of 500 ms
        const char* shown; // how the text starts
    } cases[] = {
        { 30, 600000, "60.0 fps  1.20 Mpx/s" },
        { 1, 1500, "2.0 fps  3.0 kpx/s" },
        { 0, 100, "0.0 fps  200 px/s" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        FpsOverlay overlay;
        // Starting from totals above zero shows that differences are used: 1030 frames taken as a
        // whole would read 2060 fps.
        Start(overlay, 1000, 1000000);
        EXPECT_TRUE(overlay.Update(
            stats(1000 + c.frames, 1000000 + c.pixels), fStart + FpsOverlay::kUpdateInterval));
        // With 0 as its position, rfind tries the start of the text only, so this is a test for a
        // prefix.
        EXPECT_EQ(overlay.Text().rfind(c.shown, 0), 0u) << overlay.Text();
    }
}

TEST_F(FpsOverlayTest, TheBoxSitsInTheCornerClippedToThePicture)
{
    FpsOverlay overlay;
    Start(overlay);
    const PixelRect whole = overlay.Area(640, 480);
    EXPECT_EQ(whole.x0, FpsOverlay::kMargin);
    EXPECT_EQ(whole.y0, FpsOverlay::kMargin);
    EXPECT_GT(whole.Width(), 2 * FpsOverlay::kPadding);
    EXPECT_GT(whole.Height(), 2 * FpsOverlay::kPadding);

    // The corner stays at the margin; only the right and bottom edges are cut, to 20 and 15.
    const PixelRect clipped = overlay.Area(20, 15);
    EXPECT_EQ(clipped, (PixelRect { FpsOverlay::kMargin, FpsOverlay::kMargin, 20, 15 }));
    EXPECT_TRUE(overlay.Area(FpsOverlay::kMargin, 480).IsEmpty()) << "no room";
    EXPECT_TRUE(FpsOverlay().Area(640, 480).IsEmpty()) << "nothing to show yet";
}

TEST_F(FpsOverlayTest, ComposeDarkensThePictureUnderTheBoxAndWritesTheTextLight)
{
    FpsOverlay overlay;
    Start(overlay);
    Framebuffer picture(200, 100);
    const rgb_color colour = make_color(200, 100, 40);
    picture.Fill(picture.Rect(), colour);
    const PixelRect area = overlay.Area(picture.Width(), picture.Height());

    std::vector<rgb_color> out;
    overlay.Compose(picture, area, &out);
    ASSERT_EQ(out.size(), size_t(area.Width()) * size_t(area.Height()));
    // The padding keeps the text off the box's corner.
    EXPECT_EQ(out[0], make_color(50, 25, 10));
    int light = 0;
    // Counts the pixels brighter than the darkened ground in all three channels, which only the
    // text can be.
    for (const rgb_color& p : out)
        light += p.red > 50 && p.green > 25 && p.blue > 10;
    EXPECT_GT(light, 10) << "no text in the box";
}

} // namespace

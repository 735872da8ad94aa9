// The default font's scale: how many device pixels a point takes on a HiDPI display.
#include "interface/BFont.h"
#include "interface/BView.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The scale is process-wide: every test leaves it at 1.
struct ScaleRestorer {
    // Running in a destructor, this also restores the scale when a failed ASSERT leaves the test
    // early.
    ~ScaleRestorer() { set_font_scale(1); }
};

float font_size_of(const BView& view)
{
    BFont font;
    view.GetFont(&font);
    return font.Size();
}

} // namespace

TEST(FontScale, TheDefaultFontGrowsWithTheScaleSetBeforeItIsMade)
{
    ScaleRestorer restore;
    EXPECT_EQ(font_scale(), 1.0f);
    BView before(BRect(0, 0, 9, 9), "before", B_FOLLOW_NONE, 0);
    BFont plain;
    font_height plainHeight;
    // Measured before the scale changes, as the reference for the doubled metrics below.
    plain.GetHeight(&plainHeight);

    ASSERT_EQ(set_font_scale(2), B_OK);
    EXPECT_EQ(font_scale(), 2.0f);
    BView after(BRect(0, 0, 9, 9), "after", B_FOLLOW_NONE, 0);
    EXPECT_EQ(font_size_of(after), 2 * be_plain_font_size);
    EXPECT_EQ(font_size_of(before), be_plain_font_size) << "made earlier, it keeps its size";

    BFont scaled;
    // Metrics are compared only if the font could be set up; the size checks above do not depend
    // on that.
    if (scaled.InitCheck() == B_OK) {
        font_height height;
        scaled.GetHeight(&height);
        EXPECT_NEAR(
            height.ascent + height.descent, 2 * (plainHeight.ascent + plainHeight.descent), 1.0);
        EXPECT_NEAR(scaled.StringWidth("Julia"), 2 * plain.StringWidth("Julia"), 1.0);
    }
}

TEST(FontScale, ScalesOutsideReasonAreRefused)
{
    ScaleRestorer restore;
    // Starting from 1.5 and not the default shows that a refused call keeps the scale, where a
    // reset to 1 would otherwise go unnoticed. NaN is worth its own case because every ordered
    // comparison with it is false, so a plain range check can miss it.
    ASSERT_EQ(set_font_scale(1.5f), B_OK);
    for (float bad : { 0.0f, -1.0f, 0.2f, 17.0f, std::numeric_limits<float>::quiet_NaN(),
             std::numeric_limits<float>::infinity() }) {
        EXPECT_EQ(set_font_scale(bad), B_BAD_VALUE) << bad;
        EXPECT_EQ(font_scale(), 1.5f);
    }
}

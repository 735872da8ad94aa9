// The escape-time count and its palette, point by point, against values worked out by hand and
// against a reference written here independently of the add-on's code.
#include "JuliaReference.h"
#include "julia/JuliaLayout.h"
#include "julia/escape_time.h"
#include "julia/random_between.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EscapeTime, WithCZeroMatchesTheWorkedExamples)
{
    // 0 stays at 0: in the set.
    EscapeState zero = escape_time(0, 0, 0, 0);
    EXPECT_EQ(zero.k, 256);
    EXPECT_EQ(escape_colour(zero), (rgb_color { 0, 0, 0, 0 }));

    // 3 -> 9 -> 81: |z|^2 runs 9, 81, 6561; the radius 10 is crossed 1/72 of the way from 9 to 81.
    EscapeState three = escape_time(3, 0, 0, 0);
    EXPECT_EQ(three.k, 2);
    EXPECT_EQ(three.prev, 81.0);
    EXPECT_EQ(three.cur, 6561.0);
    EXPECT_EQ(
        (10.0 - std::sqrt(three.prev)) / (std::sqrt(three.cur) - std::sqrt(three.prev)), 1.0 / 72);
    EXPECT_EQ(escape_colour(three), (rgb_color { 40, 6, 0, 0 })); // N = 40

    // 2 -> 4 -> 16: half way from 4 to 16, N = 50.
    EscapeState two = escape_time(2, 0, 0, 0);
    EXPECT_EQ(two.k, 2);
    EXPECT_EQ(two.prev, 16.0);
    EXPECT_EQ(two.cur, 256.0);
    EXPECT_EQ(escape_colour(two), (rgb_color { 50, 9, 0, 0 }));

    // 11 is outside before the first step: the fraction is -inf, and the point is black.
    EscapeState eleven = escape_time(11, 0, 0, 0);
    EXPECT_EQ(eleven.k, 0);
    EXPECT_EQ(eleven.prev, 121.0);
    EXPECT_EQ(eleven.cur, 121.0);
    EXPECT_EQ(escape_colour(eleven), (rgb_color { 0, 0, 0, 0 }));
}

struct PointCase {
    double cr, ci, zr, zi;
    // Worked out by hand where given (alpha 255 marks "compare with the reference only").
    rgb_color expected;
};

constexpr rgb_color kOnlyReference { 0, 0, 0, 255 };

TEST(EscapeTime, ColoursMatchTheReference)
{
    const PointCase cases[] = {
        // c = 1: 0, 1, 2, 5, 26; 5/21 of the step from 5 to 26, N = 84, green 7056 / 256.
        { 1, 0, 0, 0, { 84, 27, 0, 0 } },
        // c = -2: 0, -2, 2, 2, ... stays on |z| = 2.
        { -2, 0, 0, 0, { 0, 0, 0, 0 } },
        // c = i: 0, i, -1 + i, -i, -1 + i, ... a cycle.
        { 0, 1, 0, 0, { 0, 0, 0, 0 } },
        // |z|^2 exactly 100 is not past the bailout: one more step, then f = 0.
        { 0, 0, 6, 8, { 20, 1, 0, 0 } }, // f = 0: N = 20
        { 0, 0, 10, 0, kOnlyReference },
        // Infinite and NaN starting points.
        { 0, 0, kInf, 0, { 0, 0, 0, 0 } },
        { 0, 0, 1e200, 1e200, { 0, 0, 0, 0 } },
        { 0, 0, kNaN, 0, { 0, 0, 0, 0 } },
        { 0.25, 0, 0, kNaN, { 0, 0, 0, 0 } },
        { kNaN, 0, 0, 0, { 0, 0, 0, 0 } },
        // Slow escapes near the boundary of the Mandelbrot set: many steps, red wraps.
        { 0.2501, 0, 0, 0, kOnlyReference },
        { 0.26, 0, 0, 0, kOnlyReference },
        { -0.75, 0.05, 0, 0, kOnlyReference },
        { -0.8, 0.156, 0.3, -0.2, kOnlyReference },
        { -0.4, 0.6, 0.1, 0.1, kOnlyReference },
        { 0.285, 0.01, -0.5, 0.25, kOnlyReference },
        { -1.5, 0.3, 1.2, -0.9, kOnlyReference },
        { 0.5, 1.25, 0, 0, kOnlyReference },
        { -2, -1.25, 2.5, 2.5, kOnlyReference },
        { -0.123, 0.745, -0.3, 0.0, kOnlyReference },
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << "c = (" << c.cr << ", " << c.ci << "), z = (" << c.zr << ", " << c.zi << ")");
        rgb_color reference = reference_colour(c.zr, c.zi, c.cr, c.ci);
        if (c.expected.alpha != 255) {
            EXPECT_EQ(reference, c.expected) << "the test's own reference disagrees with the hand";
        }
        EXPECT_EQ(julia_colour(c.zr, c.zi, c.cr, c.ci), reference);
    }
    // (6, 8) with c = 0: |z|^2 100 stays, then 10000 after the step (z^2 = -28 + 96i).
    EscapeState edge = escape_time(6, 8, 0, 0);
    EXPECT_EQ(edge.k, 1);
    EXPECT_EQ(edge.prev, 100.0);
    EXPECT_EQ(edge.cur, 10000.0);
    // Wrapping: some point of these takes more than 12 steps, so N passes 256.
    EXPECT_GT(escape_time(0, 0, 0.26, 0).k, 12);
}

TEST(EscapeTime, ConversionOfNIsDefinedEverywhere)
{
    const struct {
        double value;
        int32 expected;
    } cases[] = {
        { 0.0, 0 },
        { 40.277, 40 },
        { -0.9, 0 },
        { -40.9, -40 },
        { 2147483647.0, 2147483647 },
        { 2147483647.99, 2147483647 },
        { 2147483648.0, INT32_MIN },
        { -2147483648.0, INT32_MIN },
        { -2147483648.99, INT32_MIN },
        { -2147483649.0, INT32_MIN },
        { 1e300, INT32_MIN },
        { kInf, INT32_MIN },
        { -kInf, INT32_MIN },
        { kNaN, INT32_MIN },
    };
    for (const auto& c : cases)
        EXPECT_EQ(truncate_to_int32(c.value), c.expected) << c.value;
    // INT32_MIN is red 0, green 0.
    EXPECT_EQ(palette_colour(INT32_MIN), (rgb_color { 0, 0, 0, 0 }));
    EXPECT_EQ(palette_colour(256 + 40), (rgb_color { 40, 6, 0, 0 }));
    EXPECT_EQ(palette_colour(255), (rgb_color { 255, 254, 0, 0 }));
}

TEST(JuliaLayout, PlacesTheOriginAtTheMiddlePixel)
{
    const double step = 3.0 / 479;
    JuliaLayout vga = julia_layout(BRect(0, 0, 639, 479), 3.0);
    EXPECT_EQ(vga.width, 639);
    EXPECT_EQ(vga.height, 479);
    EXPECT_EQ(vga.step, step);
    EXPECT_EQ(vga.x0, -319 * step);
    EXPECT_EQ(vga.y0, -239 * step);

    // Bounds need not start at 0; the sizes are rounded up.
    JuliaLayout moved = julia_layout(BRect(10.5f, -3, 50, 36.25f), 3.0);
    EXPECT_EQ(moved.width, 40);
    EXPECT_EQ(moved.height, 40);

    // Portrait: the width is the shorter side.
    JuliaLayout tall = julia_layout(BRect(0, 0, 99, 299), 3.0);
    EXPECT_EQ(tall.step, 3.0 / 99);
    EXPECT_EQ(tall.y0, -149 * (3.0 / 99));

    // W 70, H 10: column 0 starts at -10.5, outside the radius: a black column.
    JuliaLayout wide = julia_layout(BRect(0, 0, 70, 10), 3.0);
    EXPECT_EQ(wide.x0, -10.5);
    EXPECT_EQ(julia_colour(wide.x0, 0, -0.8, 0.156), (rgb_color { 0, 0, 0, 0 }));
}

TEST(JuliaLayout, DegenerateViews)
{
    // One side 0: the step is infinite and every starting point has a NaN coordinate.
    JuliaLayout line = julia_layout(BRect(0, 0, 0, 99), 3.0);
    EXPECT_EQ(line.width, 0);
    EXPECT_EQ(line.height, 99);
    EXPECT_TRUE(std::isinf(line.step));
    EXPECT_TRUE(std::isnan(line.x0));
    JuliaLayout row = julia_layout(BRect(0, 0, 99, 0), 3.0);
    EXPECT_TRUE(std::isnan(row.y0));
    EXPECT_TRUE(std::isnan(row.x0 + row.step)); // -inf + inf: column 1 on is NaN too
    JuliaLayout dot = julia_layout(BRect(0, 0, 0, 0), 3.0);
    EXPECT_EQ(dot.width, 0);
    EXPECT_TRUE(std::isnan(dot.x0));

    // Negative sizes paint nothing.
    JuliaLayout empty = julia_layout(BRect(), 3.0);
    EXPECT_EQ(empty.width, -1);
    EXPECT_EQ(empty.height, -1);

    // Sizes with no int32 paint nothing either, rather than wrapping or trapping.
    JuliaLayout huge = julia_layout(BRect(0, 0, 1e30f, 100), 3.0);
    EXPECT_EQ(huge.width, INT32_MIN);
    JuliaLayout nan = julia_layout(BRect(0, 0, 100, std::numeric_limits<float>::quiet_NaN()), 3.0);
    EXPECT_EQ(nan.height, INT32_MIN);
}

TEST(RandomBetween, UsesTheTop15BitsOfRand)
{
    for (unsigned seed : { 1u, 42u, 1234567u }) {
        srand(seed);
        double drawn[64];
        for (double& d : drawn)
            d = random_between(-2.0, 0.5);
        srand(seed);
        for (double d : drawn) {
            int r = rand() / 65536;
            EXPECT_EQ(d, -2.0 + (r / 32767.0) * 2.5);
            EXPECT_GE(d, -2.0);
            EXPECT_LE(d, 0.5);
        }
    }
}

} // namespace

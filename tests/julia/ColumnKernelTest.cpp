// The vector column kernel against the scalar one: the same colours and the same escape states,
// bit for bit, on ordinary pictures and on the awkward points (NaN, infinities, huge, tiny and
// boundary values), for every column length around the group size.
#include "JuliaReference.h"
#include "julia/column_colours.h"
#include "julia/escape_time.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Bit for bit; any NaN matches any NaN, since which operand's NaN an addition passes on is the
// compiler's choice (it may swap the operands of a commutative operation) and paints nothing.
bool same_double(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ColumnKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!avx2_available())
            GTEST_SKIP() << "no AVX2 on this processor: the scalar kernel is the only one";
    }

    // Both kernels on one column; states compared field by field, colours byte for byte.
    static void ExpectSame(double x, const std::vector<double>& ys, double cr, double ci)
    {
        int32 n = int32(ys.size());
        std::vector<rgb_color> scalar(n), vector(n);
        column_colours_scalar(x, ys.data(), n, cr, ci, scalar.data());
        column_colours_avx2(x, ys.data(), n, cr, ci, vector.data());
        std::vector<EscapeState> states(n);
        column_states_avx2(x, ys.data(), n, cr, ci, states.data());
        for (int32 j = 0; j < n; j++) {
            EscapeState expected = escape_time(x, ys[j], cr, ci);
            ASSERT_EQ(vector[j], scalar[j]) << "x " << x << " y " << ys[j] << " c (" << cr << ", "
                                            << ci << ") row " << j << " of " << n;
            ASSERT_EQ(states[j].k, expected.k) << "x " << x << " y " << ys[j];
            ASSERT_TRUE(same_double(states[j].prev, expected.prev))
                << "x " << x << " y " << ys[j] << ": " << states[j].prev << " vs " << expected.prev;
            ASSERT_TRUE(same_double(states[j].cur, expected.cur))
                << "x " << x << " y " << ys[j] << ": " << states[j].cur << " vs " << expected.cur;
        }
    }
};

TEST_F(ColumnKernel, WholePicturesAgreeWithTheScalarKernelAndTheReference)
{
    // Connected sets (many steps, points that never escape), dust and the range's corners.
    const ReferenceC cs[] = { { -0.8, 0.156 }, { -0.4, 0.6 }, { 0.285, 0.01 }, { -0.123, 0.745 },
        { -1.5232, 0.1651 }, { -2.0, -1.25 }, { 0.5, 1.25 }, { -0.75, 0.0 } };
    const int w = 95, h = 71;
    const double step = 3.0 / h;
    std::vector<double> ys;
    double y = -(h / 2) * step;
    for (int j = 0; j <= h; j++, y += step)
        ys.push_back(y);
    for (const ReferenceC& c : cs) {
        std::vector<rgb_color> expected = reference_picture(w, h, c.cr, c.ci);
        std::vector<rgb_color> column(h + 1);
        double x = -(w / 2) * step;
        for (int i = 0; i <= w; i++, x += step) {
            ExpectSame(x, ys, c.cr, c.ci);
            column_colours_avx2(x, ys.data(), h + 1, c.cr, c.ci, column.data());
            for (int j = 0; j <= h; j++)
                ASSERT_EQ(column[j], expected[size_t(j) * (w + 1) + i]) << i << ", " << j;
        }
    }
}

TEST_F(ColumnKernel, AwkwardPointsAgree)
{
    const double specials[]
        = { 0.0, -0.0, kNaN, -kNaN, kInf, -kInf, 1e308, -1e308, 1e154, 1e-310, 5e-324, 10.0, -10.0,
              6.0, 8.0, 1e-160, 3.0, 2.0, 11.0, 0.5, -1.5, 9.999999999999998, 1e200 };
    std::vector<double> ys(std::begin(specials), std::end(specials));
    for (double x : specials)
        for (double cr : { 0.0, -2.0, 0.5, kNaN, kInf, -0.8 })
            for (double ci : { 0.0, 1.25, -1.25, kNaN, 0.156 })
                ExpectSame(x, ys, cr, ci);
}

TEST_F(ColumnKernel, EveryLengthAroundTheGroupSize)
{
    // Partial groups pad with copies of their last point; only `count` colours are written.
    std::vector<double> ys;
    for (int j = 0; j < 40; j++)
        ys.push_back(-1.2 + j * 0.061);
    for (int32 n = 1; n <= 40; n++) {
        std::vector<double> column(ys.begin(), ys.begin() + n);
        ExpectSame(0.137, column, -0.8, 0.156);
        std::vector<rgb_color> out(n + 1, rgb_color { 1, 2, 3, 4 });
        column_colours_avx2(0.137, column.data(), n, -0.8, 0.156, out.data());
        EXPECT_EQ(out[n], (rgb_color { 1, 2, 3, 4 })) << "wrote past " << n;
    }
}

TEST_F(ColumnKernel, RandomPointsAgree)
{
    std::mt19937_64 generator(20240611);
    std::uniform_real_distribution<double> near(-2.5, 2.5), c(-2.0, 0.5), cImag(-1.25, 1.25);
    std::uniform_int_distribution<uint64> bits;
    for (int round = 0; round < 400; round++) {
        std::vector<double> ys(37);
        for (double& y : ys)
            y = near(generator);
        // Now and then any bit pattern at all: NaNs with payloads, denormals, infinities.
        if (round % 8 == 0)
            for (double& y : ys) {
                uint64 b = bits(generator);
                std::memcpy(&y, &b, sizeof y);
            }
        ExpectSame(near(generator), ys, c(generator), cImag(generator));
    }
}

TEST(ColumnKernelChoice, IsTheVectorOneWhereTheProcessorHasIt)
{
    EXPECT_EQ(column_kernel() == column_colours_avx2, avx2_available());
}

} // namespace

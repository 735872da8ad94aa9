/*
 * Lays out text as equal boxes, ignoring the requested size. StringWidth and Render share one rule
 * for what counts as a character, so measured and drawn text advance alike.
 */
#include "interface/FixedMetricsFace.h"

#include <cmath>

namespace {

// Code points, not bytes: continuation bytes (10xxxxxx) do not start a character.
bool starts_character(unsigned char byte)
{
    return (byte & 0xc0) != 0x80;
}

// Text starting this far out lies on no framebuffer; pixel arithmetic stays far from overflow.
constexpr double kFarthest = 1 << 24;

int32_t round_to_pixel(double v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return int32_t(std::floor(v + 0.5));
}

} // namespace

FixedMetricsFace::FixedMetricsFace(float ascent, float descent, float leading, float advance)
    : fHeight { ascent, descent, leading }
    , fAdvance(advance)
{ }

font_height FixedMetricsFace::Height(float) const
{
    return fHeight;
}

float FixedMetricsFace::StringWidth(const char* utf8, float) const
{
    if (!utf8)
        return 0;
    int32_t count = 0;
    for (const char* p = utf8; *p; p++)
        count += starts_character(static_cast<unsigned char>(*p));
    return count * fAdvance;
}

void FixedMetricsFace::Render(const char* utf8, float, float x, float y,
    const std::function<void(int32_t, int32_t, uint8_t)>& plot) const
{
    // The negated comparisons also turn away NaN, which must not reach the conversion to int32_t.
    if (!utf8 || !(std::fabs(x) < kFarthest) || !(std::fabs(y) < kFarthest)
        || !(std::fabs(fHeight.ascent) < kFarthest) || !(std::fabs(fHeight.descent) < kFarthest)
        || !(std::fabs(fAdvance) < kFarthest))
        return;
    const int32_t x0 = round_to_pixel(x);
    const int32_t baseline = round_to_pixel(y);
    const int32_t top = baseline + 1 - round_to_pixel(fHeight.ascent);
    const int32_t bottom = baseline + round_to_pixel(fHeight.descent);
    int32_t index = -1;
    for (const char* p = utf8; *p; p++) {
        if (!starts_character(static_cast<unsigned char>(*p)))
            continue;
        // Counted before the space test, so that a space still moves what follows it.
        index++;
        if (*p == ' ')
            continue;
        // Later characters lie further out still, so the loop can stop here.
        if (!(std::fabs(double(index + 1) * fAdvance) < kFarthest))
            break;
        const int32_t left = x0 + round_to_pixel(double(index) * fAdvance);
        // Ends just before the next character's rounded start, so boxes neither overlap nor leave
        // gaps: with an advance of 6.5 and x0 at 10, the first two cover columns 10 to 16 and 17
        // to 22.
        const int32_t right = x0 + round_to_pixel(double(index + 1) * fAdvance) - 1;
        for (int32_t row = top; row <= bottom; row++)
            for (int32_t column = left; column <= right; column++)
                plot(column, row, 255);
    }
}

// A typeface with fixed metrics for tests: the same ascent, descent and leading at every size,
// the same advance for every character (UTF-8 code point), and each character drawn as a solid
// box of full coverage, so tests can predict every pixel of a text.
//
// With the baseline at device row b = round(y) and the text starting at column x0 = round(x),
// character i (counting code points) covers columns x0 + round(i * advance) up to
// x0 + round((i + 1) * advance) - 1 and rows b + 1 - round(ascent) up to b + round(descent).
// Spaces advance but draw nothing.
#pragma once

#include "interface/FontFace.h"

class FixedMetricsFace : public FontFace {
public:
    FixedMetricsFace(float ascent, float descent, float leading, float advance);

    font_height Height(float size) const override;
    float StringWidth(const char* utf8, float size) const override;
    void Render(const char* utf8, float size, float x, float y,
        const std::function<void(int32_t, int32_t, uint8_t)>& plot) const override;

private:
    font_height fHeight;
    float fAdvance;
};

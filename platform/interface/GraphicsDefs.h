// Colours and patterns.
#pragma once

#include "support/Types.h"

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    // Alpha counts too: two colours that differ only in alpha are unequal.
    constexpr bool operator==(const rgb_color& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
    return rgb_color { red, green, blue, alpha };
}

// Which colour a drawing call paints with.
enum class pattern : uint8 {
    solid_high,
    solid_low,
};
// BView::Internal::PaintPoint() takes the view's high colour for this value and the low colour for
// any other.
constexpr pattern B_SOLID_HIGH = pattern::solid_high;
constexpr pattern B_SOLID_LOW = pattern::solid_low;

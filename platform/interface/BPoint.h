/*
 * A plain pair of floats with constexpr arithmetic and exact comparison.
 */
#pragma once

// A point; y grows downward.
struct BPoint {
    float x = 0;
    float y = 0;

    constexpr BPoint() = default;
    constexpr BPoint(float x, float y)
        : x(x)
        , y(y)
    { }

    constexpr BPoint operator+(const BPoint& o) const { return BPoint(x + o.x, y + o.y); }
    constexpr BPoint operator-(const BPoint& o) const { return BPoint(x - o.x, y - o.y); }
    // Float comparison: 0 equals -0, and a point holding NaN differs even from itself.
    constexpr bool operator==(const BPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const BPoint& o) const { return !(*this == o); }
};

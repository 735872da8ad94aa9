/*
 * Rectangle arithmetic on four float edges. Validity is not enforced: operations may leave left >
 * right or top > bottom, and such a rectangle serves as the empty one, which intersection can
 * produce and union ignores.
 */
#pragma once

#include "interface/BPoint.h"

#include <algorithm>

// A rectangle with inclusive edges: from 0 to 639 spans 640 pixels, and Width() is 639.
// The default rectangle is invalid (left > right).
struct BRect {
    float left = 0;
    float top = 0;
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float left, float top, float right, float bottom)
        : left(left)
        , top(top)
        , right(right)
        , bottom(bottom)
    { }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x)
        , top(leftTop.y)
        , right(rightBottom.x)
        , bottom(rightBottom.y)
    { }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // NaN in an edge makes a comparison false, so such a rectangle is invalid too.
    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
    constexpr bool Contains(BPoint p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }

    constexpr BRect& OffsetBy(float dx, float dy)
    {
        left += dx, right += dx, top += dy, bottom += dy;
        return *this;
    }
    // Moves by the distance to the new corner, so the size is kept.
    constexpr BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    constexpr BRect& InsetBy(float dx, float dy)
    {
        // Negative amounts grow the rectangle; too large ones invert it: 0 to 10 inset by 6
        // becomes 6 to 4, which is invalid.
        left += dx, right -= dx, top += dy, bottom -= dy;
        return *this;
    }
    // Intersection.
    constexpr BRect operator&(const BRect& o) const
    {
        // Disjoint rectangles give an invalid result: 0 to 10 and 20 to 30 make 20 to 10. Sharing
        // an edge still leaves one pixel.
        return BRect(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom));
    }
    // The smallest rectangle holding both.
    constexpr BRect operator|(const BRect& o) const
    {
        // Without these checks the default rectangle's 0 and -1 edges would stretch the union;
        // with them it can start an accumulation.
        if (!IsValid())
            return o;
        if (!o.IsValid())
            return *this;
        return BRect(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom));
    }
    constexpr bool operator==(const BRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const BRect& o) const { return !(*this == o); }
};

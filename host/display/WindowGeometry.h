// A window's size and place as X programs take them (-geometry): [=][WxH][{+-}X{+-}Y]. A plus
// offset is from the screen's left (top) edge to the window's; a minus one from the screen's right
// (bottom) edge to the window's right (bottom) edge, so "-0-0" is the bottom right corner.
#pragma once

#include "support/Types.h"

#include <optional>
#include <string>

struct WindowOffset {
    int32 x = 0;
    int32 y = 0;
    bool fromRight = false;
    bool fromBottom = false;

    bool operator==(const WindowOffset&) const = default;
};

struct WindowGeometry {
    static constexpr int32 kMaxOffset = 32767;

    // Both or neither.
    std::optional<int32> width;
    std::optional<int32> height;
    std::optional<WindowOffset> offset;

    // False for text that is not a geometry with a size, an offset or both, sides from 1 to
    // `maxSide` and offsets up to kMaxOffset.
    static bool Parse(const std::string& text, int32 maxSide, WindowGeometry* geometry);
};

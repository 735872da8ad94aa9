// Resizing modes and view flags.
//
// A resizing mode says, for each edge of a view, which edge of its parent it keeps its distance
// to when the parent is resized. It packs four rules, one a nibble, for the view's left, top,
// right and bottom edges (from the high nibble down): 1 the parent's left edge, 2 its top,
// 3 its right, 4 its bottom, 5 its centre. A zero rule keeps the edge where it is.
#pragma once

#include "support/Types.h"

enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = 0x1010,
    B_FOLLOW_RIGHT = 0x3030,
    B_FOLLOW_LEFT_RIGHT = 0x1030,
    B_FOLLOW_H_CENTER = 0x5050,
    B_FOLLOW_TOP = 0x0202,
    B_FOLLOW_BOTTOM = 0x0404,
    B_FOLLOW_TOP_BOTTOM = 0x0204,
    B_FOLLOW_V_CENTER = 0x0505,
    B_FOLLOW_ALL_SIDES = 0x1234,
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

enum : uint32 {
    B_WILL_DRAW = 0x20000000,
    B_PULSE_NEEDED = 0x08000000,
    B_FRAME_EVENTS = 0x04000000,
    B_FULL_UPDATE_ON_RESIZE = 0x80000000,
};

// The empty view name.
constexpr const char* B_EMPTY_STRING = "";

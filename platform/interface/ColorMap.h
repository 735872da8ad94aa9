// The platform's 256-colour map: what an 8-bit pixel (icons, say) means.
//
// Layout of the indices:
//   0..215    a 6 x 6 x 6 colour cube: index = 36 * r + 6 * g + b, each of r, g, b in 0..5
//             standing for the levels 0, 51, 102, 153, 204, 255 (0 is black, 215 is white);
//   216..239  24 steps of the savers' black-red-yellow palette: red = 255 * (n + 1) / 24 for
//             step n, green = red * red / 256, blue = 0;
//   240..254  15 greys, 16 * (n + 1) for the n-th (16 .. 240), between the cube's levels;
//   255       B_TRANSPARENT_INDEX: no colour. Its entry is (255, 0, 255) with alpha 0, so that
//             it shows up loudly wherever something forgets to treat it as transparent.
// Every other entry is opaque (alpha 255).
#pragma once

#include "interface/GraphicsDefs.h"
#include "support/Types.h"

constexpr uint8 B_TRANSPARENT_INDEX = 255;

constexpr uint8 B_COLOR_CUBE_FIRST = 0;
constexpr uint8 B_FIRE_RAMP_FIRST = 216;
constexpr uint8 B_FIRE_RAMP_COUNT = 24;
constexpr uint8 B_GREY_RAMP_FIRST = 240;
constexpr uint8 B_GREY_RAMP_COUNT = 15;

struct color_map {
    rgb_color color_list[256];
};

// The one colour map, built once; valid for the life of the process.
const color_map* system_colors();

// The colour of an 8-bit pixel.
rgb_color color_for_index(uint8 index);

// The opaque entry nearest to `color` (squared distance in RGB; alpha is ignored); never
// B_TRANSPARENT_INDEX. Ties go to the lowest index.
uint8 index_for_color(rgb_color color);

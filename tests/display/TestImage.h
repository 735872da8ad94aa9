// Pictures for the on-screen tests: a screenshot or snapshot read from a PNG, compared pixel by
// pixel, and the picture the test add-on PatternModule paints (a white one-pixel frame around
// red, green, blue and dark teal quadrants, so that a swapped channel or a shifted row shows).
#pragma once

#include "Image.h"
#include "interface/GraphicsDefs.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

bool same_rgb(rgb_color a, rgb_color b);
std::string describe(rgb_color c);

// The first pixel where the two differ outside `ignore` (x0, y0, x1, y1 exclusive), or nullopt.
std::optional<std::string> first_difference(
    const Image& a, const Image& b, std::array<int32, 4> ignore = { 0, 0, 0, 0 });

// PatternModule's picture at that size.
Image expected_pattern(int32 width, int32 height);

// The rows at the bottom of a settings panel that are mostly its light grey: the credit strip
// and the row between it and the preview.
int32 credit_rows(const Image& panel);

// How many pixels are this colour.
size_t count_pixels(const Image& image, rgb_color colour);

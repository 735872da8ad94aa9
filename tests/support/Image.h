// A picture the tests read back from a PNG (a snapshot, a recorded frame, a screenshot): its
// pixels as 8-bit RGBA, and the depth and colour type the file itself says it has.
#pragma once

#include "interface/GraphicsDefs.h"

#include <string>
#include <vector>

struct Image {
    int32 width = 0;
    int32 height = 0;
    std::vector<rgb_color> pixels;
    // As the file's header has them, before the reader converts: 8 and 2 (RGB) for a snapshot.
    int bitDepth = 0;
    int colorType = -1;

    bool IsEmpty() const { return width == 0 || height == 0; }
    rgb_color At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // An empty image when the file cannot be read, with the reason in `error`.
    static Image Read(const std::string& path, std::string* error = nullptr);
};

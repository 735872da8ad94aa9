// Reads a PNG back into pixels, for the tests and benchmarks that look at snapshots and recorded
// frames; the shipped library only writes them (PngWriter).
#pragma once

#include "Image.h"
#include "interface/GraphicsDefs.h"
#include "support/Errors.h"

#include <string>
#include <vector>

// Any PNG libpng understands, converted to 8-bit RGBA (alpha 255 where the file has none).
// `error` receives a one-line reason on failure; `pixels` is then empty.
status_t read_png(const char* path, std::vector<rgb_color>* pixels, int32* width, int32* height,
    std::string* error = nullptr);
// The same into `image`, with the file's own depth and colour type; `image` is empty on failure.
status_t read_png(const char* path, Image* image, std::string* error = nullptr);

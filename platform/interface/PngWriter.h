// Writes pixels as an 8-bit RGB PNG (alpha is dropped).
//
// The file appears whole or not at all: it is written to a temporary file beside `path` and then
// renamed over it, so a reader never sees half a picture.
#pragma once

#include "interface/GraphicsDefs.h"
#include "support/Errors.h"

#include <string>

// `error` receives a one-line reason on failure.
status_t write_png(const char* path, const rgb_color* pixels, int32 width, int32 height,
    std::string* error = nullptr);

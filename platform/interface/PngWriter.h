// Writes pixels as an 8-bit RGB PNG (alpha is dropped).
#pragma once

#include <string>

#include "interface/GraphicsDefs.h"
#include "support/Errors.h"

// `error` receives a one-line reason on failure.
status_t write_png(const char* path, const rgb_color* pixels, int32 width, int32 height,
                   std::string* error = nullptr);

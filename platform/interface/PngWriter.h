// Writes pixels as an 8-bit RGB PNG (alpha is dropped), through OutputFile: only a regular file is
// replaced, and it appears whole or not at all, so a reader never sees half a picture.
#pragma once

#include "interface/GraphicsDefs.h"
#include "storage/OutputKind.h"
#include "support/Errors.h"

#include <string>

// `error` receives a one-line reason on failure; `kind` names the file in it. The file's folder
// must exist, unless the kind makes folders.
status_t write_png(const char* path, const rgb_color* pixels, int32 width, int32 height,
    std::string* error = nullptr, const OutputKind& kind = OutputKind { "picture", false, false });

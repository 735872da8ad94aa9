// FreeType and fontconfig live in a module of their own (libsaverfonts.so, beside the platform
// library), linked to both and loaded by default_font_face() when a font is first looked up: a run
// that draws no text maps neither, nor expat and brotli under them. The module's one export is
// its table of calls.
#pragma once

#include "interface/FontFace.h"

#include <memory>
#include <string>

struct FontModule {
    // The file that fontconfig matches to `pattern` (such as "sans-serif"), loaded; null with a
    // one-line reason in *error.
    std::shared_ptr<FontFace> (*loadMatching)(const char* pattern, std::string* error);
};

inline constexpr const char* kFontModuleFile = "libsaverfonts.so";
inline constexpr const char* kFontModuleExport = "saverhost_font_module";
extern "C" __attribute__((visibility("default"))) const FontModule* saverhost_font_module();

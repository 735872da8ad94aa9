// A typeface: metrics and glyph coverage at any size. FreeTypeFace is the real one; tests may
// supply faces with fixed metrics.
#pragma once

#include "interface/BFont.h"

#include <cstdint>
#include <functional>

class FontFace {
public:
    virtual ~FontFace() = default;

    virtual font_height Height(float size) const = 0;
    virtual float StringWidth(const char* utf8, float size) const = 0;
    // Calls plot(x, y, coverage 0..255) for each covered pixel of `utf8` laid out with its
    // baseline starting at (x, y) in device pixels.
    virtual void Render(const char* utf8, float size, float x, float y,
        const std::function<void(int32_t, int32_t, uint8_t)>& plot) const = 0;
};

// The system's default face, loaded once; null (and *error set) when none can be found.
std::shared_ptr<FontFace> default_font_face(const char** error = nullptr);

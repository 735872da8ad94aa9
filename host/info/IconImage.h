// The icons among an add-on's resources: 'ICON' (32 x 32) and 'MICN' (16 x 16), one byte a pixel,
// rows top to bottom, each byte an index into the platform's colour map (interface/ColorMap.h).
#pragma once

#include "format/ResourceContainer.h"
#include "interface/GraphicsDefs.h"

#include <string>
#include <vector>

class IconImage {
public:
    // Pixels of the transparent index become a chequer of 4 x 4 squares, white (255, 255, 255)
    // and light grey (204, 204, 204), white at the top left, as image editors show transparency.
    static constexpr int32 kChequerSquare = 4;
    static constexpr rgb_color kChequerLight = { 255, 255, 255, 255 };
    static constexpr rgb_color kChequerDark = { 204, 204, 204, 255 };

    // Whether the type is one of the two icon types; `side` receives its width and height.
    static bool IsIconType(type_code type, int32* side = nullptr);

    // B_BAD_TYPE for another type, B_BAD_DATA (with `error`) for a size that does not match it.
    status_t SetTo(const ResourceEntry& entry, std::string* error);

    int32 Width() const { return fSide; }
    int32 Height() const { return fSide; }
    int32 CountTransparent() const;
    // Opaque colours, the transparent index shown as the chequer.
    std::vector<rgb_color> ToRgb() const;
    // The colour-map index of each pixel, row by row.
    const std::vector<uint8>& Indices() const { return fIndices; }

private:
    int32 fSide = 0;
    std::vector<uint8> fIndices;
};

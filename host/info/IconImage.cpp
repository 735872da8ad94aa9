/*
 * Turns a resource of one byte a pixel into a square image: SetTo checks the type and byte count
 * and copies the indices, and the other methods work from that copy. A failed SetTo leaves a 0 x 0
 * image, so they yield nothing rather than the previous icon.
 */
#include "info/IconImage.h"

#include "interface/ColorMap.h"
#include "support/TypeCodes.h"

#include <algorithm>

bool IconImage::IsIconType(type_code type, int32* side)
{
    int32 value = type == B_LARGE_ICON_TYPE ? 32 : type == B_MINI_ICON_TYPE ? 16 : 0;
    if (side)
        *side = value;
    return value != 0;
}

status_t IconImage::SetTo(const ResourceEntry& entry, std::string* error)
{
    fSide = 0;
    fIndices.clear();
    int32 side;
    if (!IsIconType(entry.type, &side)) {
        if (error)
            *error = "not an icon";
        return B_BAD_TYPE;
    }
    // ToRgb indexes side * side bytes without checking, so the count must match exactly: 1024
    // bytes for a side of 32, 256 for 16.
    if (entry.data.size() != size_t(side) * size_t(side)) {
        if (error)
            *error = "icon of " + std::to_string(entry.data.size()) + " bytes, not "
                + std::to_string(side * side);
        return B_BAD_DATA;
    }
    fSide = side;
    fIndices = entry.data;
    return B_OK;
}

int32 IconImage::CountTransparent() const
{
    return int32(std::count(fIndices.begin(), fIndices.end(), B_TRANSPARENT_INDEX));
}

std::vector<rgb_color> IconImage::ToRgb() const
{
    std::vector<rgb_color> pixels(fIndices.size());
    for (int32 y = 0; y < fSide; y++) {
        for (int32 x = 0; x < fSide; x++) {
            uint8 index = fIndices[size_t(y) * size_t(fSide) + size_t(x)];
            rgb_color color;
            if (index == B_TRANSPARENT_INDEX) {
                // Integer division numbers the squares: pixel (5, 2) lies in square (1, 0), an odd
                // sum, so it is dark.
                bool light = ((x / kChequerSquare) + (y / kChequerSquare)) % 2 == 0;
                color = light ? kChequerLight : kChequerDark;
            } else {
                color = color_for_index(index);
            }
            pixels[size_t(y) * size_t(fSide) + size_t(x)] = color;
        }
    }
    return pixels;
}

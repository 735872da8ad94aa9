/*
 * Searches an add-on's resources for its large icon and expands the palette indices into colours,
 * keeping the icon's pixel order.
 */
#include "AddonIcon.h"

#include "info/IconImage.h"
#include "info/ResourceFile.h"
#include "interface/ColorMap.h"
#include "support/TypeCodes.h"

bool AddonIcon::Read(const std::string& addonPath, std::vector<rgb_color>* pixels, int32* side)
{
    pixels->clear();
    *side = 0;
    std::vector<ResourceEntry> entries;
    std::string error;
    if (ResourceFile::ReadFile(addonPath.c_str(), &entries, &error) != B_OK)
        return false;
    for (const ResourceEntry& entry : entries) {
        if (entry.name != kResourceName || entry.type != B_LARGE_ICON_TYPE)
            continue;
        IconImage icon;
        // The first entry matching in both name and type decides: when it cannot be decoded, no
        // later one is tried, and `pixels` is still empty.
        if (icon.SetTo(entry, &error) != B_OK)
            return false;
        pixels->reserve(icon.Indices().size());
        for (uint8 index : icon.Indices()) {
            rgb_color color = color_for_index(index);
            color.alpha = index == B_TRANSPARENT_INDEX ? 0 : 255;
            pixels->push_back(color);
        }
        *side = icon.Width();
        return true;
    }
    return false;
}

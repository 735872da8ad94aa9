// The add-on's large icon ("BEOS:L:STD_ICON", 32 x 32), read from its file without loading it and
// turned into colours for a window's icon.
#pragma once

#include "interface/GraphicsDefs.h"
#include "support/Types.h"

#include <string>
#include <vector>

class AddonIcon {
public:
    static constexpr const char* kResourceName = "BEOS:L:STD_ICON";

    // False, with `pixels` empty, when the file has no such icon or cannot be read: a window
    // without an icon is no reason to stop. The transparent index gets alpha 0; every other
    // pixel is its colour-map entry, opaque.
    static bool Read(const std::string& addonPath, std::vector<rgb_color>* pixels, int32* side);
};

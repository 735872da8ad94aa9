// The font module's export (see FontModule.h); built into libsaverfonts.so, not the platform.
#include "interface/FontModule.h"

#include "interface/FreeTypeFace.h"

namespace {

std::shared_ptr<FontFace> load_matching(const char* pattern, std::string* error)
{
    return FreeTypeFace::LoadMatching(pattern, error);
}

const FontModule kModule { load_matching };

} // namespace

const FontModule* saverhost_font_module()
{
    return &kModule;
}

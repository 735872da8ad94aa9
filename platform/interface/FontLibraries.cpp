#include "interface/FontLibraries.h"

#include <dlfcn.h>

namespace {

// The sonames the platform was built against.
constexpr const char* kFreeType = "libfreetype.so.6";
constexpr const char* kFontconfig = "libfontconfig.so.1";

// Finds the calls in `library`, opened first; the reason when something is missing.
class Finder {
public:
    explicit Finder(const char* library)
        : fLibrary(library)
        , fHandle(dlopen(library, RTLD_NOW | RTLD_LOCAL))
    {
        if (!fHandle)
            Fail();
    }

    template <typename Function> void operator()(const char* name, Function* function)
    {
        if (!fHandle || !fError.empty())
            return;
        *function = reinterpret_cast<Function>(dlsym(fHandle, name));
        if (!*function)
            Fail();
    }

    const std::string& Error() const { return fError; }

private:
    void Fail()
    {
        const char* why = dlerror();
        fError = std::string("cannot load ") + fLibrary + ": " + (why ? why : "unknown error");
    }

    const char* fLibrary;
    void* fHandle;
    std::string fError;
};

} // namespace

const FontLibraries* FontLibraries::Get(std::string* error)
{
    // A function's statics start once, whichever thread comes first.
    static FontLibraries libraries;
    static const std::string failure = libraries.Load();
    if (failure.empty())
        return &libraries;
    if (error)
        *error = failure;
    return nullptr;
}

std::string FontLibraries::Load()
{
    // Kept open for the process: faces and configurations live in them.
    Finder freetype(kFreeType);
    freetype("FT_Init_FreeType", &initFreeType);
    freetype("FT_Done_FreeType", &doneFreeType);
    freetype("FT_New_Face", &newFace);
    freetype("FT_Done_Face", &doneFace);
    freetype("FT_Select_Charmap", &selectCharmap);
    freetype("FT_Set_Char_Size", &setCharSize);
    freetype("FT_Set_Transform", &setTransform);
    freetype("FT_Load_Glyph", &loadGlyph);
    freetype("FT_Get_Char_Index", &getCharIndex);
    freetype("FT_Get_Advance", &getAdvance);
    if (!freetype.Error().empty())
        return freetype.Error();
    Finder fontconfig(kFontconfig);
    fontconfig("FcInitLoadConfigAndFonts", &initLoadConfigAndFonts);
    fontconfig("FcConfigDestroy", &configDestroy);
    fontconfig("FcNameParse", &nameParse);
    fontconfig("FcPatternAddBool", &patternAddBool);
    fontconfig("FcConfigSubstitute", &configSubstitute);
    fontconfig("FcDefaultSubstitute", &defaultSubstitute);
    fontconfig("FcFontMatch", &fontMatch);
    fontconfig("FcPatternGetString", &patternGetString);
    fontconfig("FcPatternDestroy", &patternDestroy);
    return fontconfig.Error();
}

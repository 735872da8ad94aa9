// FreeType and fontconfig, loaded when a font is first looked up: a run that draws no text maps
// neither, nor what they bring (expat, brotli). The calls FreeTypeFace makes, and no more.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <string>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

class FontLibraries {
public:
    // Both libraries, loaded on the first call from any thread and kept for the process; null,
    // with the one-line reason in *error, when either cannot be loaded.
    static const FontLibraries* Get(std::string* error = nullptr);

    decltype(&FT_Init_FreeType) initFreeType = nullptr;
    decltype(&FT_Done_FreeType) doneFreeType = nullptr;
    decltype(&FT_New_Face) newFace = nullptr;
    decltype(&FT_Done_Face) doneFace = nullptr;
    decltype(&FT_Select_Charmap) selectCharmap = nullptr;
    decltype(&FT_Set_Char_Size) setCharSize = nullptr;
    decltype(&FT_Set_Transform) setTransform = nullptr;
    decltype(&FT_Load_Glyph) loadGlyph = nullptr;
    decltype(&FT_Get_Char_Index) getCharIndex = nullptr;
    decltype(&FT_Get_Advance) getAdvance = nullptr;

    decltype(&FcInitLoadConfigAndFonts) initLoadConfigAndFonts = nullptr;
    decltype(&FcConfigDestroy) configDestroy = nullptr;
    decltype(&FcNameParse) nameParse = nullptr;
    decltype(&FcPatternAddBool) patternAddBool = nullptr;
    decltype(&FcConfigSubstitute) configSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
    decltype(&FcFontMatch) fontMatch = nullptr;
    decltype(&FcPatternGetString) patternGetString = nullptr;
    decltype(&FcPatternDestroy) patternDestroy = nullptr;

private:
    FontLibraries() = default;
    // Empty when everything was found.
    std::string Load();
};

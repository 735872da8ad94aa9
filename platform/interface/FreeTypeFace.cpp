#include "interface/FreeTypeFace.h"

#include "kernel/MutexLocker.h"

#include <cmath>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <unordered_map>
#include <vector>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace {

// Sizes beyond this are not drawn: a glyph would be megapixels and the cache useless.
constexpr float kLargestSize = 1024;
// Rendered glyphs kept; the cache starts over when it is full.
constexpr size_t kCachedGlyphs = 4096;
// Glyphs are placed at a quarter of a pixel.
constexpr int kPhases = 4;
// Text starting this far out lies on no framebuffer; pixel arithmetic stays far from overflow.
constexpr float kFarthest = 1 << 24;

// Decodes one UTF-8 code point and advances *p; malformed bytes give U+FFFD and consume one byte,
// so any input ends.
uint32_t next_code_point(const unsigned char** p)
{
    const unsigned char* s = *p;
    const unsigned char c = s[0];
    int length;
    uint32_t value;
    if (c < 0x80) {
        *p = s + 1;
        return c;
    } else if ((c & 0xe0) == 0xc0) {
        length = 2, value = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        length = 3, value = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        length = 4, value = c & 0x07;
    } else {
        *p = s + 1;
        return 0xfffd;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and then 0x20AC. A
    // terminating zero is not a continuation byte, so a sequence cut short by the end of the
    // string stops there and nothing past it is read.
    for (int i = 1; i < length; i++) {
        if ((s[i] & 0xc0) != 0x80) {
            *p = s + 1;
            return 0xfffd;
        }
        value = (value << 6) | (s[i] & 0x3f);
    }
    *p = s + length;
    return value;
}

struct Glyph {
    int32_t left = 0; // columns right of the pen
    int32_t top = 0; // rows above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;
};

} // namespace

struct FreeTypeFace::Impl {
    std::string path;
    std::string family;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float unitsPerEm = 0;

    // FreeType objects are not to be used from two threads at once.
    mutable Mutex lock;
    mutable float currentSize GUARDED_BY(lock) = -1;
    mutable std::unordered_map<uint64_t, Glyph> glyphs GUARDED_BY(lock);
    // Font units, by glyph index.
    mutable std::unordered_map<uint32_t, FT_Fixed> advances GUARDED_BY(lock);

    // The face goes before the library that made it; either is still null when Load() gives up
    // early.
    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    float Advance(FT_UInt index, float size) const REQUIRES(lock)
    {
        auto found = advances.find(index);
        FT_Fixed units;
        if (found != advances.end()) {
            units = found->second;
        } else {
            if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) != 0)
                units = 0;
            advances.emplace(index, units);
        }
        return float(units) * size / unitsPerEm;
    }

    // Null when the glyph cannot be rendered.
    const Glyph* Rendered(FT_UInt index, float size, int phase) const REQUIRES(lock)
    {
        uint32_t sizeBits;
        std::memcpy(&sizeBits, &size, sizeof(sizeBits));
        const uint64_t key = (uint64_t(index) << 34) | (uint64_t(phase) << 32) | sizeBits;
        auto found = glyphs.find(key);
        if (found != glyphs.end())
            return &found->second;

        if (size != currentSize) {
            if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) != 0)
                return nullptr;
            currentSize = size;
        }
        FT_Vector delta { FT_Pos(phase * 64 / kPhases), 0 };
        FT_Set_Transform(face, nullptr, &delta);
        const FT_Error failed
            = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
        FT_Set_Transform(face, nullptr, nullptr);
        if (failed)
            return nullptr;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
            return nullptr;

        Glyph glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int32_t(bitmap.width);
        glyph.rows = int32_t(bitmap.rows);
        glyph.coverage.resize(size_t(glyph.width) * glyph.rows);
        for (int32_t r = 0; r < glyph.rows; r++) {
            const unsigned char* source = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
            std::memcpy(glyph.coverage.data() + size_t(r) * glyph.width, source, glyph.width);
        }
        if (glyphs.size() >= kCachedGlyphs)
            glyphs.clear();
        return &glyphs.emplace(key, std::move(glyph)).first->second;
    }
};

FreeTypeFace::FreeTypeFace(std::unique_ptr<Impl> impl)
    : fImpl(std::move(impl))
{ }

FreeTypeFace::~FreeTypeFace() = default;

std::shared_ptr<FreeTypeFace> FreeTypeFace::Load(const char* path, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return std::shared_ptr<FreeTypeFace>();
    };
    if (!path || !*path)
        return fail("no font file given");
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    if (FT_Init_FreeType(&impl->library) != 0) {
        impl->library = nullptr;
        return fail("FreeType cannot start");
    }
    if (FT_New_Face(impl->library, path, 0, &impl->face) != 0) {
        impl->face = nullptr;
        return fail(std::string(path) + ": not a font file FreeType can load");
    }
    if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0)
        return fail(std::string(path) + ": not a scalable font");
    if (FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0)
        return fail(std::string(path) + ": has no Unicode character map");
    impl->unitsPerEm = float(impl->face->units_per_EM);
    impl->family = impl->face->family_name ? impl->face->family_name : "";
    return std::make_shared<FreeTypeFace>(std::move(impl));
}

std::shared_ptr<FreeTypeFace> FreeTypeFace::LoadMatching(const char* pattern, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return std::shared_ptr<FreeTypeFace>();
    };
    // A configuration of our own, so that nothing is left in fontconfig's global state.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return fail("fontconfig has no configuration");
    std::string file;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern ? pattern : ""));
    if (wanted) {
        FcPatternAddBool(wanted, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, wanted, FcMatchPattern);
        FcDefaultSubstitute(wanted);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, wanted, &result);
        FcChar8* name = nullptr;
        // The name points into the match, so it is copied before the pattern is destroyed.
        if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name)
            file = reinterpret_cast<const char*>(name);
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(wanted);
    }
    FcConfigDestroy(config);
    if (file.empty())
        return fail(
            std::string("fontconfig matches no font file to \"") + (pattern ? pattern : "") + "\"");
    return Load(file.c_str(), error);
}

font_height FreeTypeFace::Height(float size) const
{
    if (!(size > 0))
        return font_height { 0, 0, 0 };
    const FT_Face face = fImpl->face;
    const float scale = size / fImpl->unitsPerEm;
    // The descender is negative below the baseline, hence the sign change. With 1000 units an em,
    // ascender 800, descender -200 and height 1200, size 10 gives 8, 2 and 2.
    const float ascent = float(face->ascender) * scale;
    const float descent = -float(face->descender) * scale;
    const float leading = std::max(0.0f, float(face->height) * scale - ascent - descent);
    return font_height { ascent, descent, leading };
}

float FreeTypeFace::StringWidth(const char* utf8, float size) const
{
    if (!utf8 || !(size > 0))
        return 0;
    MutexLocker guard(fImpl->lock);
    float width = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        const FT_UInt index = FT_Get_Char_Index(fImpl->face, next_code_point(&p));
        width += fImpl->Advance(index, size);
    }
    return width;
}

void FreeTypeFace::Render(const char* utf8, float size, float x, float y,
    const std::function<void(int32_t, int32_t, uint8_t)>& plot) const
{
    if (!utf8 || !(size > 0) || size > kLargestSize || !(std::fabs(x) < kFarthest)
        || !(std::fabs(y) < kFarthest))
        return;
    // The pen starts at the left edge of the pixel that x falls in; the baseline runs along the
    // bottom edge of the pixel row that y falls in.
    float pen = std::floor(x + 0.5f);
    const int32_t baseline = int32_t(std::floor(y + 0.5f)) + 1;
    MutexLocker guard(fImpl->lock);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p && pen < kFarthest) {
        const FT_UInt index = FT_Get_Char_Index(fImpl->face, next_code_point(&p));
        float whole = std::floor(pen);
        int phase = int(std::lround((pen - whole) * kPhases));
        if (phase == kPhases)
            whole += 1, phase = 0;
        if (const Glyph* glyph = fImpl->Rendered(index, size, phase)) {
            const int32_t left = int32_t(whole) + glyph->left;
            const int32_t top = baseline - glyph->top;
            for (int32_t r = 0; r < glyph->rows; r++) {
                const uint8_t* row = glyph->coverage.data() + size_t(r) * glyph->width;
                for (int32_t c = 0; c < glyph->width; c++)
                    if (row[c])
                        plot(left + c, top + r, row[c]);
            }
        }
        pen += fImpl->Advance(index, size);
    }
}

const std::string& FreeTypeFace::Path() const
{
    return fImpl->path;
}

const std::string& FreeTypeFace::FamilyName() const
{
    return fImpl->family;
}

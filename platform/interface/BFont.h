// Fonts: a face at a size.
//
// The default font of a new view is the system's sans-serif face (DejaVu Sans on Debian, found
// through fontconfig) at be_plain_font_size points, rendered anti-aliased with FreeType. A point
// is font_scale() device pixels: 1 unless the host sets the display's scale (HiDPI).
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <memory>

class FontFace;

struct font_height {
    float ascent;
    float descent;
    float leading;
};

constexpr float be_plain_font_size = 12.0f;

// Device pixels per point of the default font. Set it before windows and views are made: fonts
// made earlier keep their size. B_BAD_VALUE (and nothing changes) outside 0.25 to 16.
status_t set_font_scale(float scale);
float font_scale();

enum : uint32 {
    B_FONT_FAMILY_AND_STYLE = 0x1,
    B_FONT_SIZE = 0x2,
    B_FONT_ALL = 0xff,
};

class BFont {
public:
    // The default font. Its face is looked up when it is first measured or drawn (fontconfig's
    // start is most of a short run's), and once for the process. When no face can be loaded the
    // font has no face: it measures nothing and draws nothing, and InitCheck() says why.
    BFont();
    BFont(std::shared_ptr<FontFace> face, float size);

    status_t InitCheck() const;
    void SetSize(float size);
    float Size() const;
    void GetHeight(font_height* height) const;
    float StringWidth(const char* string) const;
    std::shared_ptr<FontFace> Face() const;

private:
    std::shared_ptr<FontFace> fFace;
    float fSize;
    bool fDefault;
};

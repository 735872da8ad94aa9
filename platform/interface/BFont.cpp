#include "interface/BFont.h"

#include "interface/FontFace.h"

BFont::BFont()
    : fFace(default_font_face())
    , fSize(be_plain_font_size)
{ }

BFont::BFont(std::shared_ptr<FontFace> face, float size)
    : fFace(std::move(face))
    , fSize(size)
{ }

status_t BFont::InitCheck() const
{
    return fFace ? B_OK : B_NAME_NOT_FOUND;
}

void BFont::SetSize(float size)
{
    fSize = size;
}

float BFont::Size() const
{
    return fSize;
}

void BFont::GetHeight(font_height* height) const
{
    if (!height)
        return;
    *height = fFace ? fFace->Height(fSize) : font_height { 0, 0, 0 };
}

float BFont::StringWidth(const char* string) const
{
    if (!fFace || !string)
        return 0;
    return fFace->StringWidth(string, fSize);
}

const std::shared_ptr<FontFace>& BFont::Face() const
{
    return fFace;
}

/*
 * Pairs a shared face with a size in device pixels and passes measuring on to the face; a
 * process-wide scale sets the size of default fonts.
 */
#include "interface/BFont.h"

#include "interface/FontFace.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<float> gFontScale { 1.0f };

} // namespace

status_t set_font_scale(float scale)
{
    // NaN makes both range comparisons false, so it needs the test of its own.
    if (!std::isfinite(scale) || scale < 0.25f || scale > 16.0f)
        return B_BAD_VALUE;
    gFontScale.store(scale, std::memory_order_relaxed);
    return B_OK;
}

float font_scale()
{
    return gFontScale.load(std::memory_order_relaxed);
}

// The scale is read once: at scale 2 the size is 12 * 2 = 24, whatever is set later.
BFont::BFont()
    : fFace(default_font_face())
    , fSize(be_plain_font_size * font_scale())
{ }

// The size is used as given, without font_scale().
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

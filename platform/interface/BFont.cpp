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

BFont::BFont()
    : fSize(be_plain_font_size * font_scale())
    , fDefault(true)
{ }

BFont::BFont(std::shared_ptr<FontFace> face, float size)
    : fFace(std::move(face))
    , fSize(size)
    , fDefault(false)
{ }

status_t BFont::InitCheck() const
{
    return Face() ? B_OK : B_NAME_NOT_FOUND;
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
    const std::shared_ptr<FontFace> face = Face();
    *height = face ? face->Height(fSize) : font_height { 0, 0, 0 };
}

float BFont::StringWidth(const char* string) const
{
    const std::shared_ptr<FontFace> face = string ? Face() : nullptr;
    return face ? face->StringWidth(string, fSize) : 0;
}

std::shared_ptr<FontFace> BFont::Face() const
{
    return fDefault ? default_font_face() : fFace;
}

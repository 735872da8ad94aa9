// A scalable typeface rendered anti-aliased by FreeType.
//
// Sizes are in pixels (one point is one pixel, as on the screen this layer stands in for).
// Widths are the sum of the glyphs' unhinted advances, without kerning, so StringWidth() is
// exactly how far DrawString() advances. Glyphs are placed at a quarter-pixel precision and
// hinted vertically only, so advances stay as measured. A face may be shared by windows of
// several threads: it serialises its own use of FreeType.
#pragma once

#include "interface/FontFace.h"

#include <memory>
#include <string>

class FreeTypeFace : public FontFace {
public:
    // Null, with a one-line reason in *error, when the file cannot be loaded as a scalable face.
    static std::shared_ptr<FreeTypeFace> Load(const char* path, std::string* error = nullptr);
    // The file that fontconfig matches to `pattern` (such as "sans-serif"), loaded.
    static std::shared_ptr<FreeTypeFace> LoadMatching(
        const char* pattern, std::string* error = nullptr);
    ~FreeTypeFace() override;

    font_height Height(float size) const override;
    float StringWidth(const char* utf8, float size) const override;
    void Render(const char* utf8, float size, float x, float y,
        const std::function<void(int32_t, int32_t, uint8_t)>& plot) const override;

    const std::string& Path() const;
    const std::string& FamilyName() const;

    struct Impl;
    explicit FreeTypeFace(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> fImpl;
};

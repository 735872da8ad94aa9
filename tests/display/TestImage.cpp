#include "TestImage.h"

#include "PngReader.h"

#include <sstream>

namespace {

const rgb_color kWhite = { 255, 255, 255, 255 };
const rgb_color kQuadrants[4]
    = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 20, 90, 130, 255 } };

} // namespace

bool same_rgb(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string describe(rgb_color c)
{
    std::ostringstream text;
    text << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
    return text.str();
}

std::optional<std::string> first_difference(
    const Image& a, const Image& b, std::array<int32, 4> ignore)
{
    // Must come first: the loops below use a's size to index both pictures, and At() does not
    // check bounds.
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and "
            + std::to_string(b.width) + "x" + std::to_string(b.height);
    for (int32 y = 0; y < a.height; y++) {
        for (int32 x = 0; x < a.width; x++) {
            // The default of four zeros ignores nothing, because x < 0 never holds.
            if (x >= ignore[0] && x < ignore[2] && y >= ignore[1] && y < ignore[3])
                continue;
            if (!same_rgb(a.At(x, y), b.At(x, y)))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y)
                    + "): " + describe(a.At(x, y)) + " and " + describe(b.At(x, y));
        }
    }
    return std::nullopt;
}

Image expected_pattern(int32 width, int32 height)
{
    Image image { width, height, std::vector<rgb_color>(size_t(width) * size_t(height)) };
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            rgb_color c = kWhite;
            // The index is 1 for the right half plus 2 for the lower half. At 8x6, pixel (4, 2)
            // gets index 1 and (4, 3) gets 3, while x = 0 or 7 and y = 0 or 5 stay white.
            if (x > 0 && y > 0 && x < width - 1 && y < height - 1)
                c = kQuadrants[(x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0)];
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
    return image;
}

int32 credit_rows(const Image& panel)
{
    const rgb_color grey = { 216, 216, 216, 255 };
    int32 rows = 0;
    for (int32 y = panel.height - 1; y >= 0; y--, rows++) {
        int32 count = 0;
        for (int32 x = 0; x < panel.width; x++)
            count += same_rgb(panel.At(x, y), grey);
        // Exactly half grey still counts: in a panel 100 wide, 50 grey pixels keep the count going
        // and 49 end it.
        if (count * 2 < panel.width)
            break;
    }
    return rows;
}

size_t count_pixels(const Image& image, rgb_color colour)
{
    size_t count = 0;
    for (const rgb_color& p : image.pixels)
        count += same_rgb(p, colour);
    return count;
}

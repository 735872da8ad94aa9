/*
 * Reads the text left to right with one shared index, which each helper moves past what it
 * consumed; the caller's result is written only once the whole text has been accepted.
 */
#include "display/WindowGeometry.h"

namespace {

// The decimal number at text[*at], at most `max`; moves *at past it.
bool number(const std::string& text, size_t* at, int32 max, int32* value)
{
    size_t start = *at;
    int64 v = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        v = v * 10 + (text[*at] - '0');
        // Tested after each digit, so v cannot overflow however long the run of digits is.
        if (v > max)
            return false;
        (*at)++;
    }
    *value = int32(v);
    // A sign or an "x" with no digit after it fails here.
    return *at > start;
}

// "+N" or "-N" at text[*at].
bool signed_offset(const std::string& text, size_t* at, int32* value, bool* fromFarEdge)
{
    if (*at >= text.size() || (text[*at] != '+' && text[*at] != '-'))
        return false;
    *fromFarEdge = text[*at] == '-';
    (*at)++;
    return number(text, at, WindowGeometry::kMaxOffset, value);
}

} // namespace

bool WindowGeometry::Parse(const std::string& text, int32 maxSide, WindowGeometry* geometry)
{
    WindowGeometry parsed;
    size_t at = 0;
    if (at < text.size() && text[at] == '=')
        at++;
    if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        int32 width, height;
        if (!number(text, &at, maxSide, &width) || width < 1 || at >= text.size()
            || (text[at] != 'x' && text[at] != 'X'))
            return false;
        at++;
        if (!number(text, &at, maxSide, &height) || height < 1)
            return false;
        parsed.width = width;
        parsed.height = height;
    }
    // Whatever is left must be two signed offsets reaching the end: "800x600+10-0" gives x 10 from
    // the left and y 0 from the bottom, while "800x600+10" fails for want of the second.
    if (at < text.size()) {
        WindowOffset offset;
        if (!signed_offset(text, &at, &offset.x, &offset.fromRight)
            || !signed_offset(text, &at, &offset.y, &offset.fromBottom) || at != text.size())
            return false;
        parsed.offset = offset;
    }
    // Empty text or a lone "=" gets this far with neither part.
    if (!parsed.width && !parsed.offset)
        return false;
    *geometry = parsed;
    return true;
}

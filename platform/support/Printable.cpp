/*
 * Builds an escaped copy of a string, byte by byte.
 */
#include "support/Printable.h"

#include <cstdio>

std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that 0xe9 is written as \xe9 and not sign-extended to ffffffe9.
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02x", c);
            out += escape;
        }
    }
    return out;
}

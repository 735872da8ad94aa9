// One line of text for a resource's value, as `saverhost info` prints it: strings quoted and
// escaped, version records field by field, flags in hex, a message's field count, an icon's size.
#pragma once

#include "format/ResourceContainer.h"

#include <string>

class ResourceFormatter {
public:
    // B_BAD_DATA (with `error` set) when a value of a known type is malformed: a version record
    // or flags of the wrong size, a message that does not unflatten, an icon of the wrong size.
    static status_t Describe(const ResourceEntry& entry, std::string* text, std::string* error);

    // `text` in double quotes; quotes escaped, and the rest as printable() escapes it.
    static std::string Quote(const std::string& text);
};

// The text that `saverhost info` prints, composed apart from the printing so that the fuzz target
// checks exactly what reaches a terminal: every string that comes from the file (names, values,
// reasons) is escaped, so no control byte of the file is ever printed raw.
#pragma once

#include "format/ResourceContainer.h"
#include "support/Errors.h"
#include "support/Say.h"

#include <string>
#include <vector>

class InfoReport {
public:
    // The header line and the NAME TYPE ID SIZE VALUE table of `entries`. Nothing when a value
    // cannot be decoded: B_BAD_DATA, with `error` set to the reason.
    static status_t Table(const std::string& path, const std::vector<ResourceEntry>& entries,
        std::string* text, std::string* error);

    // How `saverhost info` says what went wrong: "saverhost info: <path>: <reason>", or the
    // reason alone when it names its file itself.
    static constexpr Say kSay { "saverhost info" };
};

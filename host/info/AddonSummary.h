// What `saverhost list` says of one add-on file: its version and description from the version
// resource, read with the bounded ELF and resource reader, never by loading the file.
#pragma once

#include "support/Errors.h"

#include <string>

struct AddonSummary {
    std::string version; // "1.0.1"; empty when the file has no version resource
    std::string description; // the version record's long string, else its short one

    // B_OK with the summary, or a status with `error` set to a one-line reason (the file cannot
    // be read, is not ELF, is truncated, has no resources or a malformed version record).
    static status_t Read(const std::string& path, AddonSummary* summary, std::string* error);
};

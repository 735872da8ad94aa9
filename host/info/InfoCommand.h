#pragma once

#include <string>

// `saverhost info [--icons DIR] [ADDON]`: prints the metadata resources embedded in an add-on file
// without loading it, and optionally writes its icons as PNG files.
struct InfoOptions {
    std::string addonPath;
    std::string iconsDir; // empty: write no icons
};

// Returns the process exit status: 0 on success, 1 when the file cannot be read or decoded.
int run_info(const InfoOptions& options);

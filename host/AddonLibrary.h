// An add-on loaded with dlopen, and its six exported entry points.
#pragma once

#include "ModuleEntryPoints.h"
#include "support/Errors.h"
#include "support/Types.h"

#include <string>

using AddonExports = ModuleEntryPoints;

class AddonLibrary {
public:
    AddonLibrary() = default;
    ~AddonLibrary();
    AddonLibrary(const AddonLibrary&) = delete;
    AddonLibrary& operator=(const AddonLibrary&) = delete;

    // Loads `path` (RTLD_NOW | RTLD_LOCAL) and finds all six exports; on failure nothing stays
    // loaded and `error` receives the reason (without the file name), or for B_NOT_ALLOWED
    // AddonTrust's refusal, a whole line that names the folder or file.
    status_t Load(const std::string& path, std::string* error);
    bool IsLoaded() const { return fHandle != nullptr; }
    const AddonExports& Exports() const { return fExports; }
    const std::string& Path() const { return fPath; }

    // dlclose. Nothing of the add-on may run any more: no thread in its code, no object of its
    // classes alive.
    void Unload();
    // Leaves the library mapped for the rest of the process, for when code of it may still run.
    void Abandon();

private:
    void* fHandle = nullptr;
    AddonExports fExports;
    std::string fPath;
};

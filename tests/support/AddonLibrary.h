// An add-on loaded as the host loads it: dlopen with RTLD_NOW | RTLD_LOCAL, then the six entry
// points looked up by their exact, unmangled names. Closed (dlclose) when destroyed; the add-on
// must have been cleaned up by then.
#pragma once

#include "ModuleEntryPoints.h"

#include <string>

class AddonLibrary : public ModuleEntryPoints {
public:
    explicit AddonLibrary(const char* path);
    ~AddonLibrary();
    AddonLibrary(const AddonLibrary&) = delete;
    AddonLibrary& operator=(const AddonLibrary&) = delete;

    // True when the library opened and all six entry points were found.
    bool IsLoaded() const { return fLoaded; }
    // One line saying what failed ("cannot open ...", "... has no module_cleanup"), or empty.
    const std::string& Error() const { return fError; }
    // Any other symbol of the add-on (a test add-on's probes), or null.
    void* Symbol(const char* name) const;
    // Typed: lib.Find<ProbeState*()>("probe_state").
    template <typename Function> Function* Find(const char* name) const
    {
        return reinterpret_cast<Function*>(Symbol(name));
    }

private:
    void* fHandle = nullptr;
    bool fLoaded = false;
    std::string fError;
};

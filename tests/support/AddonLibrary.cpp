/*
 * Loads a library on construction, recording failure as a flag and a text for the caller to check.
 */
#include "AddonLibrary.h"

#include <dlfcn.h>

AddonLibrary::AddonLibrary(const char* path)
{
    fHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (fHandle == nullptr) {
        // Kept in a variable because dlerror clears its message: a second call would return null.
        const char* why = dlerror();
        fError
            = std::string("cannot open ") + path + ": " + (why != nullptr ? why : "unknown error");
        return;
    }
    void* handle = fHandle;
    const char* missing = Bind([handle](const char* name) { return dlsym(handle, name); });
    if (missing != nullptr)
        fError = std::string(path) + " has no " + missing;
    // When a name is missing the handle stays open, so Symbol still searches it and the destructor
    // closes it.
    fLoaded = missing == nullptr;
}

AddonLibrary::~AddonLibrary()
{
    if (fHandle != nullptr)
        dlclose(fHandle);
}

void* AddonLibrary::Symbol(const char* name) const
{
    return fHandle != nullptr ? dlsym(fHandle, name) : nullptr;
}

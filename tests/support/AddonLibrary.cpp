#include "AddonLibrary.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool find_export(
    void* handle, const char* name, Function*& slot, std::string& error, const char* path)
{
    slot = reinterpret_cast<Function*>(dlsym(handle, name));
    if (slot == nullptr && error.empty())
        error = std::string(path) + " has no " + name;
    return slot != nullptr;
}

} // namespace

AddonLibrary::AddonLibrary(const char* path)
{
    fHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (fHandle == nullptr) {
        const char* why = dlerror();
        fError
            = std::string("cannot open ") + path + ": " + (why != nullptr ? why : "unknown error");
        return;
    }
    bool all = true;
    all &= find_export(fHandle, "module_initialize", module_initialize, fError, path);
    all &= find_export(fHandle, "module_cleanup", module_cleanup, fError, path);
    all &= find_export(fHandle, "module_start_saving", module_start_saving, fError, path);
    all &= find_export(fHandle, "module_stop_saving", module_stop_saving, fError, path);
    all &= find_export(fHandle, "module_start_config", module_start_config, fError, path);
    all &= find_export(fHandle, "module_stop_config", module_stop_config, fError, path);
    fLoaded = all;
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

#include "DriverModule.h"

#include "AddonLocator.h"
#include "PrivateFiles.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {

struct Loaded {
    const DisplayDriver* driver = nullptr;
    std::string failure;
};

Loaded open_module(const char* file)
{
    Loaded module;
    const std::string folder = AddonLocator::ProgramFolder();
    if (folder.empty()) {
        module.failure = std::string("cannot find saverhost's own program (/proc/self/exe) to "
                                     "load the display driver ")
            + file;
        return module;
    }
    const std::string path = PrivateFiles::Find(folder, file);
    // Never closed: the displays it makes run its code until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto row = handle
        ? reinterpret_cast<decltype(&saverhost_display_driver)>(dlsym(handle, kDisplayDriverExport))
        : nullptr;
    module.driver = row ? row() : nullptr;
    if (!module.driver) {
        const char* why = dlerror();
        module.failure
            = "cannot load the display driver " + path + ": " + (why ? why : "it has no driver");
    }
    return module;
}

} // namespace

const DisplayDriver* DriverModule::Load(const char* file, std::string* error)
{
    static std::mutex lock;
    static std::map<std::string, Loaded> loaded;
    std::lock_guard<std::mutex> guard(lock);
    auto found = loaded.find(file);
    if (found == loaded.end())
        found = loaded.emplace(file, open_module(file)).first;
    if (!found->second.driver && error)
        *error = found->second.failure;
    return found->second.driver;
}

#include "DriverModule.h"

#include "AddonLocator.h"
#include "PrivateFiles.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

const DisplayDriver* DriverModule::Load(const char* file, std::string* error)
{
    struct Loaded {
        const DisplayDriver* driver = nullptr;
        std::string failure;
    };
    static std::mutex lock;
    static std::map<std::string, Loaded> loaded;
    std::lock_guard<std::mutex> guard(lock);
    auto [entry, added] = loaded.try_emplace(file);
    Loaded& module = entry->second;
    if (added) {
        const std::string path = PrivateFiles::Find(AddonLocator::ProgramFolder(), file);
        // Never closed: the displays it makes run its code until the process ends.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto row = handle ? reinterpret_cast<decltype(&saverhost_display_driver)>(
                       dlsym(handle, kDisplayDriverExport))
                          : nullptr;
        module.driver = row ? row() : nullptr;
        if (!module.driver) {
            const char* why = dlerror();
            module.failure = "cannot load the display driver " + path + ": "
                + (why ? why : "it has no driver");
        }
    }
    if (!module.driver && error)
        *error = module.failure;
    return module.driver;
}

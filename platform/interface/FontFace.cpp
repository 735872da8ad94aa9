#include "interface/FontFace.h"

#include "interface/FontModule.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {

// The font module beside this library (the folder it was loaded from, which is as much this
// library's as the library itself), loaded and kept for the process; null with the reason.
const FontModule* load_font_module(std::string* error)
{
    Dl_info self {};
    if (dladdr(reinterpret_cast<void*>(&load_font_module), &self) == 0 || !self.dli_fname) {
        *error = "cannot tell where the platform library is";
        return nullptr;
    }
    std::string path = self.dli_fname;
    const size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/"
        + kFontModuleFile;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        *error = why ? why : "cannot load " + path;
        return nullptr;
    }
    auto entry = reinterpret_cast<const FontModule* (*)()>(dlsym(handle, kFontModuleExport));
    const FontModule* module = entry ? entry() : nullptr;
    if (!module || !module->loadMatching) {
        *error = path + " has no " + kFontModuleExport;
        dlclose(handle);
        return nullptr;
    }
    return module;
}

} // namespace

std::shared_ptr<FontFace> default_font_face(const char** error)
{
    // Found and loaded once for the whole process; every view shares the face.
    static std::once_flag once;
    static std::shared_ptr<FontFace> face;
    static std::string failure;
    std::call_once(once, [] {
        std::string reason;
        if (const FontModule* module = load_font_module(&reason))
            face = module->loadMatching("sans-serif", &reason);
        if (!face)
            failure = "no sans-serif font found; install fonts-dejavu-core (" + reason + ")";
    });
    if (!face && error)
        *error = failure.c_str();
    return face;
}

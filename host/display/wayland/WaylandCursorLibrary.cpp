#include "display/wayland/WaylandCursorLibrary.h"

#include "support/SaverhostSay.h"

#include <dlfcn.h>
#include <string>

namespace {

constexpr const char* kLibrary = "libwayland-cursor.so.0";

template <typename Function> bool find(void* handle, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(dlsym(handle, name));
    return *function != nullptr;
}

} // namespace

const WaylandCursorLibrary* WaylandCursorLibrary::Get()
{
    static WaylandCursorLibrary library;
    static const bool loaded = library.Load();
    return loaded ? &library : nullptr;
}

bool WaylandCursorLibrary::Load()
{
    // Kept for the rest of the process: the themes it hands out live in it.
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle && find(handle, "wl_cursor_theme_load", &themeLoad)
        && find(handle, "wl_cursor_theme_destroy", &themeDestroy)
        && find(handle, "wl_cursor_theme_get_cursor", &themeGetCursor)
        && find(handle, "wl_cursor_image_get_buffer", &imageGetBuffer))
        return true;
    const char* why = dlerror();
    say(std::string("no arrow over the window: cannot load ") + kLibrary + ": "
        + (why ? why : "a call is missing"));
    if (handle)
        dlclose(handle);
    return false;
}

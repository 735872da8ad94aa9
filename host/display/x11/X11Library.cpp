/*
 * Opens both libraries once, on the first lookup, and answers each lookup from those handles, with
 * null where a library did not load.
 */
#include "display/x11/X11Library.h"

#include <dlfcn.h>
#include <mutex>

void* X11Library::Symbol(Which library, const char* name)
{
    static std::once_flag once;
    static void* handles[2] = { nullptr, nullptr };
    std::call_once(once, [] {
        handles[kX11] = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        handles[kRandr] = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
    });
    return handles[library] ? dlsym(handles[library], name) : nullptr;
}

// For test programs that define spawn_thread themselves, to watch or fail the add-on's calls: the
// platform's own definition, the next one after the program's in lookup order.
#pragma once

#include "kernel/Kernel.h"

#include <dlfcn.h>

inline thread_id platform_spawn_thread(
    thread_func function, const char* name, int32 priority, void* argument)
{
    using spawn_function = thread_id (*)(thread_func, const char*, int32, void*);
    static const spawn_function platform
        = reinterpret_cast<spawn_function>(dlsym(RTLD_NEXT, "_Z12spawn_threadPFiPvEPKciS_"));
    return platform(function, name, priority, argument);
}

// The six entry points through which a host drives a screen-saver add-on, under their exact,
// unmangled names, and their function types. The framework defines them; a host includes this
// header only for the types of what it finds with dlsym, and links nothing of the framework.
//
// The host calls module_initialize once, then any number of paired start/stop calls (saving and
// configuring may overlap), then module_cleanup; one call at a time, never while holding the lock
// of a window it gave the add-on. None of them reports anything or lets an exception out.
#pragma once

#include "support/Types.h"

class BView;

#define BLANKET_EXPORT __attribute__((visibility("default")))

extern "C" {
// `settings`: a flattened BMessage in a malloc'd buffer, or null; always freed by the add-on.
BLANKET_EXPORT void module_initialize(void* settings);
// Hands back a new malloc'd flattened archive of the module (the host frees it), or null and 0;
// deletes the module.
BLANKET_EXPORT void module_cleanup(void** outSettings, int32* outSize);
BLANKET_EXPORT void module_start_saving(BView* view);
BLANKET_EXPORT void module_stop_saving();
BLANKET_EXPORT void module_start_config(BView* view);
BLANKET_EXPORT void module_stop_config();
}

// What dlsym's results are cast to.
using module_initialize_func = decltype(module_initialize);
using module_cleanup_func = decltype(module_cleanup);
using module_start_saving_func = decltype(module_start_saving);
using module_stop_saving_func = decltype(module_stop_saving);
using module_start_config_func = decltype(module_start_config);
using module_stop_config_func = decltype(module_stop_config);

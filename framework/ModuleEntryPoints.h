// The six entry points through which a host drives a screen-saver add-on, under their exact,
// unmangled names, and their function types. The framework defines them; a host includes this
// header only for the types of what it finds with dlsym, and links nothing of the framework.
//
// The host calls module_initialize once, then any number of paired start/stop calls (saving and
// configuring may overlap), then module_cleanup; one call at a time, never while holding the lock
// of a window it gave the add-on. None of them reports anything or lets an exception out.
#pragma once

#include "support/Types.h"

#include <type_traits>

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

// The six as a host holds them once found, named as exported.
struct ModuleEntryPoints {
    module_initialize_func* module_initialize = nullptr;
    module_cleanup_func* module_cleanup = nullptr;
    module_start_saving_func* module_start_saving = nullptr;
    module_stop_saving_func* module_stop_saving = nullptr;
    module_start_config_func* module_start_config = nullptr;
    module_stop_config_func* module_stop_config = nullptr;

    // Fills every slot with find(name) (dlsym on the add-on's handle, say), in the order above;
    // returns the name of the first that find gave no address for, or null when all six were
    // found. Slots not found are null.
    template <typename Find> const char* Bind(Find find)
    {
        const char* missing = nullptr;
        auto bind = [&](auto*& slot, const char* name) {
            void* address = find(name);
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
            if (address == nullptr && missing == nullptr)
                missing = name;
        };
        bind(module_initialize, "module_initialize");
        bind(module_cleanup, "module_cleanup");
        bind(module_start_saving, "module_start_saving");
        bind(module_stop_saving, "module_stop_saving");
        bind(module_start_config, "module_start_config");
        bind(module_stop_config, "module_stop_config");
        return missing;
    }
};

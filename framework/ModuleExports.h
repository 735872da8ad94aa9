// The add-on's boundary with the host: six entry points under unmangled names, the global slots
// they keep, and the one function each module supplies.
//
// The host loads the add-on, calls module_initialize once, then any number of paired
// start/stop calls (saving and configuring may overlap), then module_cleanup. None of them
// reports anything or lets an exception out.
#pragma once

#include "BlanketModule.h"

#define BLANKET_EXPORT __attribute__((visibility("default")))

extern "C" {
// `settings`: a flattened BMessage in a malloc'd buffer, or null; always freed here.
BLANKET_EXPORT void module_initialize(void* settings);
// Hands back a new malloc'd flattened archive of the module (the host frees it), or null and 0;
// deletes the module.
BLANKET_EXPORT void module_cleanup(void** outSettings, int32* outSize);
BLANKET_EXPORT void module_start_saving(BView* view);
BLANKET_EXPORT void module_stop_saving();
BLANKET_EXPORT void module_start_config(BView* view);
BLANKET_EXPORT void module_stop_config();
}

// Null while the add-on is loaded; owned by the entry points.
extern BlanketModule* gModule;
extern BlanketModule::Saver* gSaver;
extern BlanketModule::Config* gConfig;

// Supplied by the module: a new module object made from `archive` (never null; maybe empty).
// The framework deletes what comes back when it is not a BlanketModule.
BArchivable* instantiate_module(BMessage* archive);

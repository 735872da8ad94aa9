// The add-on's side of its boundary with the host: the six entry points (ModuleEntryPoints.h),
// the global slots they keep, and the one function each module supplies.
#pragma once

#include "BlanketModule.h"
#include "ModuleEntryPoints.h"

// Null while the add-on is loaded; owned by the entry points.
extern BlanketModule* gModule;
extern BlanketModule::Saver* gSaver;
extern BlanketModule::Config* gConfig;

// Supplied by the module: a new module object made from `archive` (never null; maybe empty).
// The framework deletes what comes back when it is not a BlanketModule.
BArchivable* instantiate_module(BMessage* archive);

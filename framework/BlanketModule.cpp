/*
 * Supplies what a module gets without overriding anything: a saver whose ticks draw nothing and a
 * standard panel, both the caller's to delete.
 */
#include "BlanketModule.h"

#include "DefaultConfig.h"

#include <new>

BlanketModule::BlanketModule(BMessage* archive)
    : BArchivable(archive)
{ }

BlanketModule::~BlanketModule() { }

BlanketModule::Saver* BlanketModule::StartSaving(BView* view, bool preview)
{
    return new (std::nothrow) Saver(this, view, 20000);
}

BlanketModule::Config* BlanketModule::StartConfig(BView* view)
{
    return new (std::nothrow) DefaultConfig(this, view);
}

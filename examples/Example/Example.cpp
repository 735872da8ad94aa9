/*
 * Carries the star count from an archive into the module object, hands it to new savers, and
 * writes it back on archiving.
 */
#include "Example.h"

#include "ExampleConfig.h"
#include "ExampleSaver.h"

#include <new>

Example::Example(BMessage* archive)
    : BlanketModule(archive)
    , fStars(kDefaultStars)
{
    int32 stars;
    // The order matters: stars is uninitialised until FindInt32 succeeds. 0 and 2000 are accepted;
    // -1 or 2001 leaves 120.
    if (archive != nullptr && archive->FindInt32("stars", &stars) == B_OK && stars >= 0
        && stars <= kMaxStars)
        fStars = stars;
}

Example::~Example() { }

status_t Example::Archive(BMessage* archive, bool deep) const
{
    status_t status = BlanketModule::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddInt32("stars", fStars);
    return status;
}

BlanketModule::Saver* Example::StartSaving(BView* view, bool preview)
{
    // A failed allocation gives null, not an exception.
    return new (std::nothrow) ExampleSaver(this, view, fStars, preview);
}

BlanketModule::Config* Example::StartConfig(BView* view)
{
    return new (std::nothrow) ExampleConfig(this, view);
}

BArchivable* instantiate_module(BMessage* archive)
{
    return new (std::nothrow) Example(archive);
}

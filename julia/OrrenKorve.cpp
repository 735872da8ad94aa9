/*
 * Connects the module to its saver and hands archiving straight to BArchivable.
 */
#include "julia/OrrenKorve.h"

#include "julia/KorveSaver.h"

#include <new>

OrrenKorve::OrrenKorve(BMessage* archive)
    : BlanketModule(archive)
{ }

OrrenKorve::~OrrenKorve() { }

status_t OrrenKorve::Archive(BMessage* archive, bool deep) const
{
    return BArchivable::Archive(archive, deep);
}

BlanketModule::Saver* OrrenKorve::StartSaving(BView* view, bool preview)
{
    // Running out of memory for the object gives null instead of an exception.
    return new (std::nothrow) KorveSaver(this, view);
}

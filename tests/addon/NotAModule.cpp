// An add-on whose instantiate_module makes something that is not a BlanketModule (or, when the
// settings carry "make:nothing", nothing at all). not_a_module_deletions() counts the objects
// the framework deleted.
#include "ModuleExports.h"
#include "app/BMessage.h"

#include <atomic>
#include <new>

namespace {
std::atomic<int32> gDeletions { 0 };
}

class NotAModule : public BArchivable {
public:
    explicit NotAModule(BMessage* archive)
        : BArchivable(archive)
    { }
    ~NotAModule() override { gDeletions++; }
};

BArchivable* instantiate_module(BMessage* archive)
{
    bool nothing = false;
    if (archive->FindBool("make:nothing", &nothing) == B_OK && nothing)
        return nullptr;
    return new (std::nothrow) NotAModule(archive);
}

extern "C" __attribute__((visibility("default"))) int32 not_a_module_deletions()
{
    return gDeletions;
}

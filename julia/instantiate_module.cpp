// The module the framework's entry points make from the stored settings.
#include "ModuleExports.h"
#include "julia/OrrenKorve.h"

#include <new>

BArchivable* instantiate_module(BMessage* archive)
{
    return new (std::nothrow) OrrenKorve(archive);
}

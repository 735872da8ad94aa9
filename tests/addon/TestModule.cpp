// The plainest module: every hook is the framework's default (a plain Saver, the DefaultConfig
// panel, BArchivable's Archive).
#include "BlanketModule.h"
#include "ModuleExports.h"

#include <new>

class TestModule : public BlanketModule {
public:
    explicit TestModule(BMessage* archive)
        : BlanketModule(archive)
    { }
};

BArchivable* instantiate_module(BMessage* archive)
{
    return new (std::nothrow) TestModule(archive);
}

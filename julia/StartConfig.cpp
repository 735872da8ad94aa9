// OrrenKorve's own settings panel: the preview above the scrolling credit line.
#include "credits/ScrollConfig.h"
#include "julia/OrrenKorve.h"

#include <new>

namespace {

// ORRENKORVE_VERSION is the project's version, given by the build.
constexpr const char* kCreditLine = "OrrenKorve version " ORRENKORVE_VERSION ", by Vera Quist";

} // namespace

BlanketModule::Config* OrrenKorve::StartConfig(BView* view)
{
    return new (std::nothrow) ScrollConfig(this, view, kCreditLine);
}

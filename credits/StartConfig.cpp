// OrrenKorve's own settings panel: the preview above the scrolling credit line.
#include "credits/ScrollConfig.h"
#include "julia/OrrenKorve.h"

#include <new>

namespace {

constexpr const char* kCreditLine = "OrrenKorve version 1.0.1, by Vera Quist";

} // namespace

BlanketModule::Config* OrrenKorve::StartConfig(BView* view)
{
    return new (std::nothrow) ScrollConfig(this, view, kCreditLine);
}

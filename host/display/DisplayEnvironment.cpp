#include "display/DisplayEnvironment.h"

#include <cstdlib>
#include <cstring>

DisplayEnvironment::Forced DisplayEnvironment::ForcedKind()
{
    const char* value = std::getenv(kForcedVariable);
    if (value == nullptr || value[0] == '\0')
        return Forced::none;
    if (std::strcmp(value, "wayland") == 0)
        return Forced::wayland;
    if (std::strcmp(value, "x11") == 0)
        return Forced::x11;
    if (std::strcmp(value, "headless") == 0)
        return Forced::headless;
    // Matching is exact, so "X11" in capitals ends here too.
    return Forced::invalid;
}

bool DisplayEnvironment::IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

std::string DisplayEnvironment::Value(const char* name, const char* otherwise)
{
    return IsSet(name) ? std::getenv(name) : otherwise;
}

std::string DisplayEnvironment::DisplayName()
{
    const bool x11Only = ForcedKind() == Forced::x11;
    return Value("DISPLAY", Value(x11Only ? "DISPLAY" : "WAYLAND_DISPLAY", "(none)").c_str());
}

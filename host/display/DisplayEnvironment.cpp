#include "display/DisplayEnvironment.h"

#include <cstdlib>

bool DisplayEnvironment::IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

std::string DisplayEnvironment::DisplayName()
{
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY" }) {
        if (IsSet(name))
            return std::getenv(name);
    }
    return "(none)";
}

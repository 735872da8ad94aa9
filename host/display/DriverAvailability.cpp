#include "display/DriverAvailability.h"

#include "display/DisplayEnvironment.h"

bool DriverAvailability::X11(const DisplayRequest& request, std::string* why)
{
    using Forced = DisplayEnvironment::Forced;
    const Forced forced = DisplayEnvironment::ForcedKind();
    if (request.headless || forced == Forced::headless || forced == Forced::wayland)
        return false;
    if (forced == Forced::x11)
        return true;
    if (!DisplayEnvironment::IsSet("DISPLAY")) {
        *why = DisplayEnvironment::kNoDisplay;
        return false;
    }
    return true;
}

bool DriverAvailability::Wayland(const DisplayRequest& request, std::string*)
{
    using Forced = DisplayEnvironment::Forced;
    const Forced forced = DisplayEnvironment::ForcedKind();
    if (request.headless || forced == Forced::headless || forced == Forced::x11)
        return false;
    if (forced == Forced::wayland)
        return true;
    // Another program's window is an X11 window.
    return DisplayEnvironment::IsSet("WAYLAND_DISPLAY") && !request.windowId && !request.rootWindow;
}

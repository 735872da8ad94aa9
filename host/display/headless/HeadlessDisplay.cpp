/*
 * Supplies the driver table's row for runs without a screen, and a window that is nothing but a
 * size. The availability check keeps a run meant for another program's window from silently going
 * headless.
 */
#include "display/headless/HeadlessDisplay.h"

#include "display/DisplayEnvironment.h"

namespace {

// Refuses only when a foreign window is wanted and neither the request nor the environment asks
// for headless; `why` is written only then.
bool available(const DisplayRequest& request, std::string* why)
{
    if (request.headless || !(request.windowId || request.rootWindow)
        || DisplayEnvironment::ForcedKind() == DisplayEnvironment::Forced::headless)
        return true;
    // Another program's window, left black with nobody told. On Wayland there is none: such a
    // window is an X11 one.
    if (DisplayEnvironment::IsSet("WAYLAND_DISPLAY"))
        *why = "cannot draw into another program's window on Wayland (--window-id, -root and "
               "XSCREENSAVER_WINDOW need an X display, and DISPLAY is not set)";
    else
        *why = "cannot draw into another program's window without a display (DISPLAY is not set)";
    return false;
}

std::unique_ptr<Display> create(std::string*)
{
    return std::make_unique<HeadlessDisplay>();
}

} // namespace

const DisplayDriver HeadlessDisplay::kDriver { "headless", available, create, nullptr };

HeadlessDisplay::HeadlessDisplay() = default;

HeadlessDisplay::~HeadlessDisplay()
{
    // Closing has to start while this object is still whole: from a base class's destructor,
    // virtual calls no longer reach the overrides here.
    Close();
}

status_t HeadlessDisplay::OpenWindow(
    const DisplayRequest& request, OpenedWindow* opened, std::string*)
{
    opened->width = request.sizeGiven ? request.width : kDefaultWidth;
    opened->height = request.sizeGiven ? request.height : kDefaultHeight;
    opened->screen = false;
    return B_OK;
}

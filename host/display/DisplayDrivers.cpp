#include "display/DisplayDrivers.h"

#include "display/DisplayDriver.h"
#include "display/DisplayEnvironment.h"
#include "display/headless/HeadlessDisplay.h"

#if SAVERHOST_HAVE_SDL
#include "display/sdl/SdlDisplay.h"
#endif

namespace {

void set(std::string* text, const std::string& value)
{
    if (text)
        *text = value;
}

#if !SAVERHOST_HAVE_SDL
// Built without any on-screen driver: a display that is named is still not taken for none.
bool screen_named(const DisplayRequest& request, std::string* why)
{
    if (request.headless)
        return false;
    if (!DisplayEnvironment::IsSet("DISPLAY") && !DisplayEnvironment::IsSet("WAYLAND_DISPLAY")) {
        *why = DisplayEnvironment::kNoDisplay;
        return false;
    }
    return true;
}

std::unique_ptr<Display> refuse_screen(std::string* error)
{
    *error = "cannot open display " + DisplayEnvironment::DisplayName()
        + ": built without SDL (try --headless)";
    return nullptr;
}

const DisplayDriver kNoScreenDriver { "sdl", screen_named, refuse_screen, nullptr };
#endif

// In order of preference; the headless driver last.
const DisplayDriver* const kDrivers[] = {
#if SAVERHOST_HAVE_SDL
    &SdlDisplay::kDriver,
#else
    &kNoScreenDriver,
#endif
    &HeadlessDisplay::kDriver,
};

// The first driver available for `request`; with it, in `passedOver`, why the first one passed
// over could not run. Null with `error` set when none can.
const DisplayDriver* choose(
    const DisplayRequest& request, std::string* passedOver, std::string* error)
{
    std::string reason;
    for (const DisplayDriver* driver : kDrivers) {
        reason.clear();
        if (driver->available(request, &reason))
            return driver;
        if (passedOver->empty())
            *passedOver = reason;
    }
    // Nothing can run: the last driver's reason is the one that counts.
    *error = reason;
    return nullptr;
}

} // namespace

std::unique_ptr<Display> create_display(
    const DisplayRequest& request, std::string* why, std::string* error)
{
    set(why, "");
    set(error, "");
    std::string passedOver;
    std::string failure;
    const DisplayDriver* driver = choose(request, &passedOver, &failure);
    std::unique_ptr<Display> display = driver ? driver->create(&failure) : nullptr;
    if (!display) {
        set(error, failure);
        return nullptr;
    }
    // A run that goes headless without asking is told why.
    if (driver == &HeadlessDisplay::kDriver && !request.headless)
        set(why, passedOver);
    return display;
}

status_t list_monitors(
    const DisplayRequest& request, std::vector<MonitorGeometry>* monitors, std::string* error)
{
    monitors->clear();
    set(error, "");
    std::string passedOver;
    std::string failure;
    const DisplayDriver* driver = choose(request, &passedOver, &failure);
    if (driver && driver->list_monitors)
        return driver->list_monitors(monitors, error);
    set(error, driver ? std::string("the ") + driver->name + " display has no monitors" : failure);
    return B_UNSUPPORTED;
}

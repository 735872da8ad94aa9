#include "DisplayDrivers.h"

#include "DriverModule.h"
#include "display/DisplayEnvironment.h"
#include "display/DriverAvailability.h"
#include "display/headless/HeadlessDisplay.h"

#include <cstdlib>

namespace {

void set(std::string* text, const std::string& value)
{
    if (text)
        *text = value;
}

// A driver in a module of its own, as its row: chosen by its availability alone, loaded when it
// is made or asked for its monitors.
template <const char* kFile> std::unique_ptr<Display> create_from_module(std::string* error)
{
    const DisplayDriver* driver = DriverModule::Load(kFile, error);
    return driver ? driver->create(error) : nullptr;
}

template <const char* kFile>
status_t list_monitors_from_module(std::vector<MonitorGeometry>* monitors, std::string* error)
{
    const DisplayDriver* driver = DriverModule::Load(kFile, error);
    return driver ? driver->list_monitors(monitors, error) : B_ERROR;
}

template <const char* kFile>
std::unique_ptr<MonitorWatch> watch_monitors_from_module(std::string* error)
{
    const DisplayDriver* driver = DriverModule::Load(kFile, error);
    return driver && driver->watch_monitors ? driver->watch_monitors(error) : nullptr;
}

#if SAVERHOST_HAVE_X11
constexpr char kX11Module[] = "libsaverhost-x11.so";
const DisplayDriver kX11Driver { "x11", DriverAvailability::X11, create_from_module<kX11Module>,
    list_monitors_from_module<kX11Module>, watch_monitors_from_module<kX11Module> };
#else
// Built without the X11 driver: an X display that is named is still not taken for none.
std::unique_ptr<Display> refuse_x11(std::string* error)
{
    *error = "cannot open display " + DisplayEnvironment::DisplayName()
        + ": built without the X11 driver (try --headless)";
    return nullptr;
}

const DisplayDriver kX11Driver { "x11", DriverAvailability::X11, refuse_x11, nullptr };
#endif

#if SAVERHOST_HAVE_WAYLAND
constexpr char kWaylandModule[] = "libsaverhost-wayland.so";
const DisplayDriver kWaylandDriver { "wayland", DriverAvailability::Wayland,
    create_from_module<kWaylandModule>, list_monitors_from_module<kWaylandModule>,
    watch_monitors_from_module<kWaylandModule> };
#else
// Built without the Wayland driver: a compositor that is named (and no X display beside it) is
// not taken for none.
bool wayland_forced(const DisplayRequest& request, std::string*)
{
    using Forced = DisplayEnvironment::Forced;
    const Forced forced = DisplayEnvironment::ForcedKind();
    if (request.headless || forced == Forced::headless || forced == Forced::x11)
        return false;
    return forced == Forced::wayland
        || (DisplayEnvironment::IsSet("WAYLAND_DISPLAY") && !DisplayEnvironment::IsSet("DISPLAY")
            && !request.windowId && !request.rootWindow);
}

std::unique_ptr<Display> refuse_wayland(std::string* error)
{
    *error = "cannot connect to Wayland display " + DisplayEnvironment::DisplayName()
        + ": built without the Wayland driver";
    return nullptr;
}

const DisplayDriver kWaylandDriver { "wayland", wayland_forced, refuse_wayland, nullptr };
#endif

// In order of preference (the native Wayland driver first: WAYLAND_DISPLAY wins over DISPLAY);
// the headless driver last.
const DisplayDriver* const kDrivers[] = {
    &kWaylandDriver,
    &kX11Driver,
    &HeadlessDisplay::kDriver,
};

// The first driver available for `request`; with it, in `passedOver`, why the first one passed
// over could not run. Null with `error` set when none can.
const DisplayDriver* choose(
    const DisplayRequest& request, std::string* passedOver, std::string* error)
{
    if (DisplayEnvironment::ForcedKind() == DisplayEnvironment::Forced::invalid) {
        *error = std::string(DisplayEnvironment::kForcedVariable)
            + " must be wayland, x11 or headless, not '"
            + std::getenv(DisplayEnvironment::kForcedVariable) + "'";
        return nullptr;
    }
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
    if (driver == &HeadlessDisplay::kDriver && !request.headless
        && DisplayEnvironment::ForcedKind() != DisplayEnvironment::Forced::headless)
        set(why, passedOver);
    return display;
}

const DisplayDriver* chosen_driver(const DisplayRequest& request)
{
    std::string passedOver;
    std::string error;
    return choose(request, &passedOver, &error);
}

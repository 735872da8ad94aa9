#include "IdleSource.h"

#include "display/DisplayEnvironment.h"

#if SAVERHOST_HAVE_WAYLAND_IDLE
#include "WaylandIdleSource.h"
#endif
#if SAVERHOST_HAVE_XCB_IDLE
#include "X11IdleSource.h"
#endif

std::unique_ptr<IdleSource> IdleSource::Open(
    std::chrono::milliseconds timeout, Listener listener, std::string* why)
{
    if (DisplayEnvironment::IsSet("WAYLAND_DISPLAY")) {
#if SAVERHOST_HAVE_WAYLAND_IDLE
        return WaylandIdleSource::Open(timeout, std::move(listener), why);
#else
        *why = "this saverhost was built without Wayland";
        return nullptr;
#endif
    }
    if (DisplayEnvironment::IsSet("DISPLAY")) {
#if SAVERHOST_HAVE_XCB_IDLE
        return X11IdleSource::Open(timeout, std::move(listener), why);
#else
        *why = "this saverhost was built without xcb's screen-saver extension";
        return nullptr;
#endif
    }
    *why = "no display: neither WAYLAND_DISPLAY nor DISPLAY is set";
    return nullptr;
}

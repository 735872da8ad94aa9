// Looks at a foreign X11 window (--window-id, XSCREENSAVER_WINDOW) over a connection of its own:
// whether it exists, how big it is, and when part of it is exposed. SDL cannot be trusted with a
// bad id (Xlib's default error handler ends the process), and it neither follows a foreign window's
// size nor asks for its Expose events.
//
// libX11 is reached through X11Library, so saverhost needs it only when it draws into an X11
// window. While a probe is open its error handler is installed process-wide: X errors are counted,
// not fatal, so that a window destroyed under us ends the run instead of the process.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>

class X11WindowProbe {
public:
    X11WindowProbe();
    ~X11WindowProbe();
    X11WindowProbe(const X11WindowProbe&) = delete;
    X11WindowProbe& operator=(const X11WindowProbe&) = delete;

    // Connects to the display of $DISPLAY; `error` receives a one-line reason on failure.
    status_t Open(std::string* error);
    // Whether `window` exists now, with its size. False after a failed Open.
    bool GetSize(uint64 window, int32* width, int32* height);
    // Where `window` is on its screen: its top left corner from the root window's. False when it
    // is gone.
    bool GetPlace(uint64 window, int32* x, int32* y);
    // The default screen's root window; 0 after a failed Open.
    uint64 DefaultRoot();
    // Whether the window was mapped and all its ancestors too, when last seen: at the last
    // GetSize that found it, or at an Expose that TakeExposure took since (only a window that can
    // be seen is exposed).
    bool WasViewable() const { return fViewable; }
    // Asks for `window`'s Expose events on the probe's connection. Every client has an event mask
    // of its own on a window, so its owner's (and SDL's) stay as they are. False after a failed
    // Open.
    bool WatchExposure(uint64 window);
    // Whether part of the watched window was exposed since the last call (its pixels are gone:
    // the server cleared them to its background, or left what covered it); takes every event
    // that is waiting and never blocks.
    bool TakeExposure();
    void Close();

private:
    struct Library;
    Library* fLibrary = nullptr;
    void* fDisplay = nullptr;
    bool fViewable = true;
    uint64 fWatched = 0;
};

// Keeps Xlib from ending the process when the X server takes saverhost's window or connection
// away, so that the run ends as a close does (add-on stopped, settings written, status 0):
// - another client destroys the window (xdotool windowclose): Xlib's default error handler
//   would print the error and exit(1). While a guard is installed, X errors are noted instead,
//   and one that names the watched window marks it gone.
// - the server drops the connection (xdotool windowkill, the server going away): Xlib's I/O
//   error handling would exit(1). The guard gives SDL's connection an exit handler that returns
//   (XSetIOErrorExitHandler, libX11 1.7 and later), so that Xlib's calls fail from then on
//   instead; without that function the default stays.
//
// Xlib's handlers are process-wide and carry no user data: one guard at a time, on the host's
// main thread, installed after SDL's video subsystem is up and removed after it is down.
#pragma once

#include "support/Types.h"

struct SDL_Window;
union SDL_Event;

class X11ErrorGuard {
public:
    X11ErrorGuard() = default;
    ~X11ErrorGuard();
    X11ErrorGuard(const X11ErrorGuard&) = delete;
    X11ErrorGuard& operator=(const X11ErrorGuard&) = delete;

    // Guards the connection that `window` was made on and watches the window. False when it is
    // not an X11 window or libX11 cannot be reached (nothing is installed then).
    bool Install(SDL_Window* window);
    void Remove();
    // Waits until the server has answered everything asked so far, so that the errors it sends
    // about a window just destroyed come while the guard is still in place (SDL puts Xlib's
    // default handler back before it closes its connection).
    void Settle();

    // Looks at an SDL_SYSWMEVENT (SDL delivers them once they are enabled): the watched window's
    // DestroyNotify marks it gone.
    void See(const SDL_Event& event);

    // The window was destroyed under us (its DestroyNotify came, or an X error named it).
    bool WindowGone() const;
    // The connection to the X server is gone; no X call does anything any more.
    bool ConnectionLost() const;

private:
    bool fInstalled = false;
};

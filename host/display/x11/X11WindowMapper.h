// Maps a window of the run's own and waits, briefly, for the window manager's first answer: the
// map, and the size it gives the window (a tiling window manager gives it the tile's), so that the
// add-on starts at the size the window will have rather than at the one asked for. Without a
// window manager the server maps the window at once and nothing more is waited for.
//
// SDL's own show waits for the map without end, which a window manager that does not map the
// window (yet) turns into a run that hangs before it has started; mapped here first, the window
// is one SDL finds mapped, and one that stays unmapped is left to show when the window manager
// maps it.
//
// The window's structure events are watched over a connection of its own (every client has an
// event mask of its own on a window, so SDL's stays as it is); a window manager is known by the
// SubstructureRedirect on the root window that only a window manager holds, or by its taking the
// window into a frame. libX11 is reached through X11Library. X errors on the connection go to the
// handler installed process-wide (the SDL driver's X11ErrorGuard). On the host's main thread,
// like SDL.
#pragma once

#include <chrono>

struct SDL_Window;

class X11WindowMapper {
public:
    // How long a window manager is given to answer.
    static constexpr std::chrono::milliseconds kLimit { 500 };

    struct Answer {
        // Asked for here: `window` is an X11 window and the display could be reached. When not,
        // nothing was done.
        bool asked = false;
        bool mapped = false;
        // A window manager manages the screen (and was waited for).
        bool managed = false;
        // It moved, sized or confirmed the window (a real ConfigureNotify, or the synthetic one
        // it sends when it leaves the size alone).
        bool configured = false;
    };

    // Asks for `window` to be mapped and raised, then waits until it is mapped and, under a window
    // manager, configured, or until `limit` has passed; last, until SDL's connection holds every
    // event the server has sent it so far, so that SDL's next look at its events finds the size.
    static Answer MapAndWait(SDL_Window* window, std::chrono::milliseconds limit = kLimit);
};

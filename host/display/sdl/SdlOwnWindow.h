// Makes the run's own SDL window where the request puts it: sized (800x600 unless told) and, with
// -geometry's offset, placed on the primary display (else where the window manager likes), full
// screen on the primary display at the desktop's resolution, borderless over one monitor (SDL's
// full screen covers one of its displays, and on X11 a display may hold several monitors), or
// borderless over the union of every display. The window is made hidden: an OpenGL renderer may
// have SDL make it afresh, and nobody should see (or find) the first one.
#pragma once

#include "display/Display.h"

struct SDL_Window;

class SdlOwnWindow {
public:
    static constexpr int32 kDefaultWidth = 800;
    static constexpr int32 kDefaultHeight = 600;

    // The window, hidden; null with *status and `error` set (B_BAD_VALUE for a monitor that is
    // not there).
    static SDL_Window* Create(const DisplayRequest& request, status_t* status, std::string* error);
};

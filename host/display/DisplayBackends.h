// Chooses the display backend for a run.
#pragma once

#include "display/Display.h"

#include <memory>
#include <string>

// With `headless`, the headless backend. Otherwise the on-screen backend when this program was
// built with one and a display is reachable; when not, the headless backend, and `why` receives a
// short reason ("no display: ..."), which the caller prints as one line on stderr. `why` is left
// empty when the caller got what it asked for.
std::unique_ptr<Display> create_display(bool headless, std::string* why);

// The headless backend, also for falling back when an on-screen backend fails to open.
std::unique_ptr<Display> create_headless_display();

#if SAVERHOST_HAVE_SDL
// Implemented by the SDL backend (display/sdl/): the backend when a display is reachable (the video
// subsystem initialises), else null with `why` set to a short reason.
std::unique_ptr<Display> create_sdl_display(std::string* why);
#endif

// Chooses the display backend for a run.
#pragma once

#include "display/Display.h"

#include <memory>
#include <string>

// With `headless`, the headless backend. Otherwise, when neither DISPLAY nor WAYLAND_DISPLAY is
// set, the headless backend, with `why` set to a short reason ("no display (...)"), which the
// caller prints as one line on stderr; but null with `error` set when the run needs a screen
// (`needScreen`: a window given by id, the root window). A display that is set but cannot be
// opened is never taken for none: null, with `error` "cannot open display :68". `why` is left
// empty when the caller got what it asked for.
std::unique_ptr<Display> create_display(
    bool headless, bool needScreen, std::string* why, std::string* error);

// The headless backend, also for falling back when an on-screen backend fails to open.
std::unique_ptr<Display> create_headless_display();

#if SAVERHOST_HAVE_SDL
// Implemented by the SDL backend (display/sdl/): the backend when a display is reachable (the video
// subsystem initialises), else null with `why` set to a short reason.
std::unique_ptr<Display> create_sdl_display(std::string* why);
#endif

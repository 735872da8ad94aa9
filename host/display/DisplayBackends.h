// Chooses the display backend for a run, by walking a list of backends in order of preference:
// the first one that can run is the one, and the headless backend, last, runs whenever nothing
// needs a screen.
#pragma once

#include "display/Display.h"

#include <memory>
#include <string>

// What the run asks for, as far as the choice goes.
struct DisplayChoice {
    // --headless.
    bool headless = false;
    // A window that is not ours to draw into (by id, the root window): headless would leave it
    // black with nobody told.
    bool needScreen = false;
};

// One entry of the list.
struct DisplayBackend {
    const char* name;
    // Whether it can run for `choice`, from the environment alone; when it cannot and the user
    // did not choose otherwise, `why` receives a short reason.
    bool (*available)(const DisplayChoice& choice, std::string* why);
    // The backend, ready for Open; null with `error` set when the display it is for cannot be
    // reached. That ends the choice: a display that is set but cannot be opened is never taken
    // for none.
    std::unique_ptr<Display> (*create)(std::string* error);
};

// With `headless`, the headless backend. Otherwise, when neither DISPLAY nor WAYLAND_DISPLAY is
// set, the headless backend, with `why` set to a short reason ("no display (...)"), which the
// caller prints as one line on stderr; but null with `error` set when the run needs a screen
// (`needScreen`: a window given by id, the root window). A display that is set but cannot be
// opened is never taken for none: null, with `error` "cannot open display :68". `why` is left
// empty when the caller got what it asked for.
std::unique_ptr<Display> create_display(
    bool headless, bool needScreen, std::string* why, std::string* error);

// The name of the backend create_display would take ("wayland", "sdl", "headless"), from the
// environment alone (nothing is opened); null when none can run.
const char* chosen_display(bool headless, bool needScreen);

// The headless backend, also for falling back when an on-screen backend fails to open.
std::unique_ptr<Display> create_headless_display();

// Chooses the display driver for a run by walking the table of drivers in order of preference:
// the first that is available for the request is the one, and the headless driver, last, runs
// whenever nothing needs a screen.
#pragma once

#include "display/Display.h"
#include "display/DisplayDriver.h"
#include "display/MonitorGeometry.h"

#include <memory>
#include <string>
#include <vector>

// With request.headless, the headless driver. Otherwise the first on-screen driver available;
// when none is (neither DISPLAY nor WAYLAND_DISPLAY is set), the headless driver, with `why` set
// to a short reason ("no display (...)"), which the caller prints as one line on stderr; but null
// with `error` set when the run needs a screen (a window given by id, the root window). A display
// that is set but cannot be opened is never taken for none: null, with `error` "cannot open
// display :68". `why` is left empty when the caller got what it asked for.
std::unique_ptr<Display> create_display(
    const DisplayRequest& request, std::string* why, std::string* error);

// The driver create_display would choose for `request`, from the environment alone, without
// opening it; null when none can run. For a caller that asks one driver several things (its
// name, its monitors, again while savers run) after choosing it once.
const DisplayDriver* chosen_driver(const DisplayRequest& request);

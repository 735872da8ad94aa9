// Chooses the display driver for a run by walking the table of drivers in order of preference:
// the first that is available for the request is the one, and the headless driver, last, runs
// whenever nothing needs a screen.
#pragma once

#include "display/Display.h"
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

// The monitors of the driver that create_display would choose for `request`, without opening it:
// B_OK with at least one; otherwise a status and, in `error`, a one-line reason (none for a driver
// that has no monitors, as headless).
status_t list_monitors(
    const DisplayRequest& request, std::vector<MonitorGeometry>* monitors, std::string* error);

// The name of the driver create_display would choose for `request` ("wayland", "x11",
// "headless"), from the environment alone; null when none can run.
const char* chosen_driver(const DisplayRequest& request);

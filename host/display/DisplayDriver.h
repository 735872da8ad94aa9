// A display driver as a row of the table that the host's DisplayDrivers.cpp walks: its name and
// four functions. Each driver defines its row beside its code (X11Display::kDriver, ...).
#pragma once

#include "display/Display.h"
#include "display/MonitorGeometry.h"
#include "display/MonitorWatch.h"

#include <memory>
#include <string>
#include <vector>

struct DisplayDriver {
    // As Display::Name() says it, and as --stats reports it.
    const char* name;
    // Whether it can run for `request`, decided from the environment alone and without connecting
    // (DISPLAY, WAYLAND_DISPLAY, --headless, a window given by id). When it cannot, `why` receives
    // a short reason, which the chooser may show when the run goes headless without being asked.
    bool (*available)(const DisplayRequest& request, std::string* why);
    // The driver, ready for Open; null with `error` set when the display it is for cannot be
    // reached. That ends the choice: a display that is set but cannot be opened is never taken
    // for none.
    std::unique_ptr<Display> (*create)(std::string* error);
    // The display's monitors, in the order it lists them (what --monitor N counts, and where
    // --all-monitors puts its savers): B_OK with at least one, else a status and a one-line
    // reason. Null for a driver with no monitors (headless).
    status_t (*list_monitors)(std::vector<MonitorGeometry>* monitors, std::string* error);
    // The monitors, watched on a connection of their own while they come and go; null with
    // `error` set when the display cannot be reached. Null for a driver whose monitors stay as
    // they were listed.
    std::unique_ptr<MonitorWatch> (*watch_monitors)(std::string* error) = nullptr;
};

// What a driver built as a module of its own (the X11 and Wayland ones) exports: its row. The host
// finds it by this name (DriverModule) once the driver is chosen.
inline constexpr const char* kDisplayDriverExport = "saverhost_display_driver";
extern "C" __attribute__((visibility("default"))) const DisplayDriver* saverhost_display_driver();

// What a run asks of its display, from the command line alone: kept apart from the run so that the
// rules (which windows may be resized, when input ends a run, the title) can be checked directly.
#pragma once

#include "CommandLine.h"
#include "display/Display.h"

#include <string>

// The request for `options` and the add-on file `addonPath`, without the icon (which is read from
// the file). Touches nothing outside its arguments.
DisplayRequest make_display_request(const HostOptions& options, const std::string& addonPath);

// Takes the monitor's place from `told` (a kMonitor value, null when unset) when it is the monitor
// `request` asks for (by number on X11, by name on Wayland); otherwise the driver lists the
// monitors as it would without. A value that does not read, or names another monitor, is said in
// one line: a hand-set value must not move the window off the monitor asked for.
void take_told_monitor(const char* told, DisplayRequest* request);

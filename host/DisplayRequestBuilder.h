// What a run asks of its display, from the command line alone: kept apart from the run so that the
// rules (which windows may be resized, when input ends a run, the title) can be checked directly.
#pragma once

#include "CommandLine.h"
#include "display/Display.h"

#include <string>

// The request for `options` and the add-on file `addonPath`, without the icon (which is read from
// the file). Touches nothing outside its arguments.
DisplayRequest make_display_request(const HostOptions& options, const std::string& addonPath);

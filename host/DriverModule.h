// The X11 and Wayland drivers are modules of their own (libsaverhost-x11.so,
// libsaverhost-wayland.so), loaded only once the host has chosen one: a headless run maps neither
// xcb nor libwayland-client, and a run on one kind of display not the other's libraries.
#pragma once

#include "display/DisplayDriver.h"

#include <string>

class DriverModule {
public:
    // The row of the driver in module `file`, found among the package's own files as the daemon's
    // program is (PrivateFiles), loaded on the first call and kept for the process. Null, with
    // the one-line reason in *error, when it cannot be loaded.
    static const DisplayDriver* Load(const char* file, std::string* error);
};

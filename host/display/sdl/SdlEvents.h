// SDL's events, turned into what a display driver reports (WindowEvents): a close or quit, the
// user's keys, buttons and pointer moves, the window moving under the pointer or losing its
// picture. Events of other windows are left alone; the X11ErrorGuard sees the window system's
// own events (a DestroyNotify of the window).
#pragma once

#include "support/Types.h"

class WindowEvents;
class X11ErrorGuard;

class SdlEvents {
public:
    // Takes every event that is waiting; never blocks. `guard` may be null.
    static void Pump(uint32 windowId, X11ErrorGuard* guard, WindowEvents& events);
};

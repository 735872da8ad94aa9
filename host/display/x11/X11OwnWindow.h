// Makes the run's own X11 window where the request puts it, not yet mapped: sized (800x600 unless
// told) and, with -geometry's offset, placed on the screen (else centred on the primary monitor, or
// where the window manager likes); full screen on the primary monitor at its resolution; borderless
// and above the others over one monitor (--monitor) or over the union of every monitor (--span). It
// carries the title, the class "saverhost", the process id and host, and WM_DELETE_WINDOW, so that
// a close button is a message, not the connection's end; a save run that covers a screen hides the
// pointer over it.
#pragma once

#include "display/Display.h"

#include <xcb/xcb.h>

class X11Connection;

class X11OwnWindow {
public:
    static constexpr int32 kDefaultWidth = 800;
    static constexpr int32 kDefaultHeight = 600;
    // What the window's owner asks for: input, structure, exposure.
    static constexpr uint32 kEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS
        | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_EXPOSURE
        | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

    // The window, unmapped; 0 with *status and `error` set (B_BAD_VALUE for a monitor that is not
    // there).
    static xcb_window_t Create(X11Connection& connection, const DisplayRequest& request,
        status_t* status, std::string* error);
    // _NET_WM_ICON from side x side pixels, a row at a time.
    static void SetIcon(
        X11Connection& connection, xcb_window_t window, const rgb_color* pixels, int32 side);
    // A pointer that shows nothing, over the window.
    static void HideCursor(X11Connection& connection, xcb_window_t window);
};

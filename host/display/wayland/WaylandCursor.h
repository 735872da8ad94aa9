// The pointer's image over saverhost's surface: none over a saver that covers an output (nothing
// should sit on the picture), the theme's arrow over a window (XCURSOR_THEME and XCURSOR_SIZE, as
// other clients read them; libwayland-cursor's own arrow when no theme is installed).
#pragma once

#include "support/Types.h"

class WaylandConnection;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_surface;

class WaylandCursor {
public:
    WaylandCursor(WaylandConnection& connection, bool hidden);
    ~WaylandCursor();
    WaylandCursor(const WaylandCursor&) = delete;
    WaylandCursor& operator=(const WaylandCursor&) = delete;

    // The pointer came in with this serial; `scale` is the surface's buffer scale.
    void Set(wl_pointer* pointer, uint32 serial, int32 scale);

private:
    WaylandConnection& fConnection;
    bool fHidden;
    wl_cursor_theme* fTheme = nullptr;
    int32 fThemeScale = 0;
    wl_surface* fSurface = nullptr;
};

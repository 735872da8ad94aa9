// libwayland-cursor, loaded the first time an arrow is drawn over a window of saverhost's own:
// a saver that covers its output shows no pointer and never maps it. Four calls are all it takes
// from it; when it cannot be loaded the window just has no arrow.
#pragma once

#include <wayland-cursor.h>

class WaylandCursorLibrary {
public:
    // The library, loaded on the first call (made on the display's thread); null when it cannot
    // be, said once.
    static const WaylandCursorLibrary* Get();

    decltype(&wl_cursor_theme_load) themeLoad = nullptr;
    decltype(&wl_cursor_theme_destroy) themeDestroy = nullptr;
    decltype(&wl_cursor_theme_get_cursor) themeGetCursor = nullptr;
    decltype(&wl_cursor_image_get_buffer) imageGetBuffer = nullptr;

private:
    WaylandCursorLibrary() = default;
    bool Load();
};

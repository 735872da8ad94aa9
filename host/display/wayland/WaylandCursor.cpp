/*
 * Shows the theme's default arrow on a pointer, or hides the pointer. Set loads the theme for the
 * output's scale, commits the image to one reused surface and hands that to the pointer with the
 * caller's serial.
 */
#include "display/wayland/WaylandCursor.h"

#include "display/wayland/WaylandConnection.h"

#include <cstdlib>
#include <wayland-client.h>
#include <wayland-cursor.h>

namespace {

constexpr int kDefaultSize = 24;

// Text that is no number gives 0 from atoi and so falls back to the default, as do sizes above
// 256.
int cursor_size()
{
    const char* size = std::getenv("XCURSOR_SIZE");
    int value = size ? std::atoi(size) : 0;
    return value > 0 && value <= 256 ? value : kDefaultSize;
}

} // namespace

WaylandCursor::WaylandCursor(WaylandConnection& connection, bool hidden)
    : fConnection(connection)
    , fHidden(hidden)
{ }

WaylandCursor::~WaylandCursor()
{
    if (fSurface)
        wl_surface_destroy(fSurface);
    if (fTheme)
        wl_cursor_theme_destroy(fTheme);
}

void WaylandCursor::Set(wl_pointer* pointer, uint32 serial, int32 scale)
{
    if (!pointer)
        return;
    if (fHidden) {
        // A null surface hides the pointer.
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        return;
    }
    scale = scale >= 1 ? scale : 1;
    if (!fTheme || fThemeScale != scale) {
        if (fTheme)
            wl_cursor_theme_destroy(fTheme);
        // Loaded in buffer pixels: size 24 at scale 2 asks for 48, shown as 24 logical pixels.
        fTheme = wl_cursor_theme_load(
            std::getenv("XCURSOR_THEME"), cursor_size() * scale, fConnection.Globals().shm);
        fThemeScale = scale;
    }
    wl_cursor* cursor = nullptr;
    if (fTheme) {
        cursor = wl_cursor_theme_get_cursor(fTheme, "default");
        if (!cursor)
            cursor = wl_cursor_theme_get_cursor(fTheme, "left_ptr");
    }
    // Without a usable image the pointer is left as it was.
    if (!cursor || cursor->image_count == 0)
        return;
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    if (!fSurface)
        fSurface = wl_compositor_create_surface(fConnection.Globals().compositor);
    if (fConnection.Globals().compositorVersion >= 3)
        wl_surface_set_buffer_scale(fSurface, scale);
    wl_surface_attach(fSurface, buffer, 0, 0);
    wl_surface_damage(fSurface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(fSurface);
    // The hotspot is given in logical pixels: 8 in a scale 2 image becomes 4.
    wl_pointer_set_cursor(pointer, serial, fSurface, int32(image->hotspot_x) / scale,
        int32(image->hotspot_y) / scale);
}

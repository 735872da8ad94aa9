#include "display/x11/X11OwnWindow.h"

#include "display/x11/X11Connection.h"
#include "display/x11/X11MonitorList.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>
#include <xcb/xcb_icccm.h>

namespace {

struct Placement {
    int32 x = 0;
    int32 y = 0;
    int32 width = X11OwnWindow::kDefaultWidth;
    int32 height = X11OwnWindow::kDefaultHeight;
    // Where it is placed is the run's choice, not the window manager's.
    bool placed = false;
    bool borderless = false;
    bool fullscreen = false;
};

// Borderless, placed over the monitor.
Placement covering(const MonitorGeometry& monitor)
{
    return Placement { monitor.x, monitor.y, monitor.width, monitor.height, true, true, false };
}

// Monitor `number`, or the one called `name` (RandR's monitor names).
status_t cover_monitor(const std::vector<MonitorGeometry>& monitors, std::optional<int32> number,
    const std::string& name, Placement* place, std::string* error)
{
    size_t index = number ? size_t(*number) : monitors.size();
    for (size_t i = 0; i < monitors.size() && !number; i++) {
        if (monitors[i].name == name)
            index = i;
    }
    if (index >= monitors.size()) {
        *error = "there is no monitor " + (number ? std::to_string(*number) : name)
            + " (the display has " + std::to_string(monitors.size()) + ", counted from 0)";
        return B_BAD_VALUE;
    }
    *place = covering(monitors[index]);
    return B_OK;
}

void span_monitors(const std::vector<MonitorGeometry>& monitors, Placement* place)
{
    int32 x0 = monitors[0].x, y0 = monitors[0].y;
    int32 x1 = x0 + monitors[0].width, y1 = y0 + monitors[0].height;
    for (const MonitorGeometry& m : monitors) {
        x0 = std::min(x0, m.x), y0 = std::min(y0, m.y);
        x1 = std::max(x1, m.x + m.width), y1 = std::max(y1, m.y + m.height);
    }
    *place = Placement { x0, y0, x1 - x0, y1 - y0, true, true, false };
}

// -geometry's +X+Y or -X-Y on `screen`: a minus offset is from its right (bottom) edge
// to the window's.
void place_at(const WindowOffset& offset, const MonitorGeometry& screen, Placement* place)
{
    place->x = offset.fromRight ? screen.x + screen.width - offset.x - place->width
                                : screen.x + offset.x;
    place->y = offset.fromBottom ? screen.y + screen.height - offset.y - place->height
                                 : screen.y + offset.y;
    place->placed = true;
}

void set_atoms(X11Connection& connection, xcb_window_t window, const char* property,
    std::initializer_list<const char*> names)
{
    std::vector<xcb_atom_t> atoms;
    for (const char* name : names)
        atoms.push_back(connection.Atom(name));
    connection.SetProperty(window, property, XCB_ATOM_ATOM, 32, uint32(atoms.size()), atoms.data());
}

void set_names(X11Connection& connection, xcb_window_t window, const std::string& title)
{
    xcb_connection_t* c = connection.Get();
    xcb_icccm_set_wm_name(c, window, XCB_ATOM_STRING, 8, uint32(title.size()), title.data());
    connection.SetProperty(window, "_NET_WM_NAME", connection.Atom("UTF8_STRING"), 8,
        uint32(title.size()), title.data());
    static const char kClass[] = "saverhost\0saverhost";
    xcb_icccm_set_wm_class(c, window, sizeof(kClass), kClass);
    // What finds a window by its program (xdotool search --pid, a window manager's kill).
    const uint32 pid = uint32(getpid());
    connection.SetProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &pid);
    char host[256] = "";
    if (gethostname(host, sizeof(host) - 1) == 0)
        xcb_icccm_set_wm_client_machine(
            c, window, XCB_ATOM_STRING, 8, uint32(std::strlen(host)), host);
}

} // namespace

xcb_window_t X11OwnWindow::Create(
    X11Connection& connection, const DisplayRequest& request, status_t* status, std::string* error)
{
    const bool onMonitor = request.monitor || !request.monitorName.empty();
    // A monitor's place as told needs no RandR round trips.
    std::vector<MonitorGeometry> monitors;
    size_t primary = 0;
    if (!onMonitor || !request.monitorPlace)
        X11MonitorList::List(connection, &monitors, &primary);
    Placement place;
    if (request.sizeGiven)
        place.width = request.width, place.height = request.height;
    *status = B_OK;
    if (onMonitor && request.monitorPlace) {
        place = covering(*request.monitorPlace);
    } else if (onMonitor) {
        *status = cover_monitor(monitors, request.monitor, request.monitorName, &place, error);
    } else if (request.span) {
        span_monitors(monitors, &place);
    } else if (request.fullscreen) {
        // The monitor's own resolution: no mode change.
        const MonitorGeometry& m = monitors[primary];
        place = Placement { m.x, m.y, m.width, m.height, true, false, true };
    } else if (request.offset) {
        // As X programs take it: on the screen, whatever its monitors.
        const xcb_screen_t& screen = connection.Screen();
        place_at(*request.offset,
            MonitorGeometry { "", 0, 0, screen.width_in_pixels, screen.height_in_pixels }, &place);
    } else {
        // Centred on the primary monitor, where a window manager leaves it so.
        const MonitorGeometry& m = monitors[primary];
        place.x = m.x + (m.width - place.width) / 2;
        place.y = m.y + (m.height - place.height) / 2;
    }
    if (*status != B_OK)
        return 0;
    if (place.width > 32767 || place.height > 32767) {
        *status = B_BAD_VALUE;
        *error = "cannot open a window of " + std::to_string(place.width) + "x"
            + std::to_string(place.height) + " pixels";
        return 0;
    }

    xcb_connection_t* c = connection.Get();
    const xcb_screen_t& screen = connection.Screen();
    const xcb_window_t window = xcb_generate_id(c);
    const uint32 values[] = { screen.black_pixel, kEvents };
    const int failed = connection.Check(xcb_create_window_checked(c, screen.root_depth, window,
        screen.root, int16(place.x), int16(place.y), uint16(place.width), uint16(place.height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
        values));
    if (failed) {
        *status = B_ERROR;
        *error = "cannot open a window (X error " + std::to_string(failed) + ")";
        return 0;
    }

    set_names(connection, window, request.title.empty() ? "saverhost" : request.title);
    set_atoms(connection, window, "WM_PROTOCOLS", { "WM_DELETE_WINDOW" });
    xcb_icccm_wm_hints_t hints {};
    xcb_icccm_wm_hints_set_input(&hints, 1);
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, window, &hints);

    xcb_size_hints_t size {};
    // Asked for by the user (-geometry, a monitor), or only the program's wish.
    xcb_icccm_size_hints_set_position(&size, place.placed ? 1 : 0, place.x, place.y);
    xcb_icccm_size_hints_set_size(&size, 1, place.width, place.height);
    // A window that covers a screen, or is told not to be resized, keeps its size.
    if (!request.resizable || place.borderless || place.fullscreen) {
        xcb_icccm_size_hints_set_min_size(&size, place.width, place.height);
        xcb_icccm_size_hints_set_max_size(&size, place.width, place.height);
    }
    xcb_icccm_set_wm_normal_hints(c, window, &size);

    if (place.fullscreen)
        set_atoms(connection, window, "_NET_WM_STATE", { "_NET_WM_STATE_FULLSCREEN" });
    if (place.borderless) {
        set_atoms(connection, window, "_NET_WM_STATE", { "_NET_WM_STATE_ABOVE" });
        // Motif's hints, which window managers still read: decorations (flag 2), none.
        const uint32 motif[5] = { 2, 0, 0, 0, 0 };
        const xcb_atom_t type = connection.Atom("_MOTIF_WM_HINTS");
        connection.SetProperty(window, "_MOTIF_WM_HINTS", type, 32, 5, motif);
    }
    return window;
}

void X11OwnWindow::SetIcon(
    X11Connection& connection, xcb_window_t window, const rgb_color* pixels, int32 side)
{
    std::vector<uint32> items { uint32(side), uint32(side) };
    items.reserve(2 + size_t(side) * size_t(side));
    for (size_t i = 0; i < size_t(side) * size_t(side); i++) {
        const rgb_color p = pixels[i];
        items.push_back(
            uint32(p.alpha) << 24 | uint32(p.red) << 16 | uint32(p.green) << 8 | p.blue);
    }
    connection.SetProperty(
        window, "_NET_WM_ICON", XCB_ATOM_CARDINAL, 32, uint32(items.size()), items.data());
}

void X11OwnWindow::HideCursor(X11Connection& connection, xcb_window_t window)
{
    xcb_connection_t* c = connection.Get();
    // A cursor whose mask is all clear shows nothing.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, pixmap, window, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32 clear = 0;
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &clear);
    const xcb_rectangle_t all { 0, 0, 1, 1 };
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_cursor(c, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &cursor);
    // The window keeps the cursor; the rest is not needed again.
    xcb_free_cursor(c, cursor);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
}

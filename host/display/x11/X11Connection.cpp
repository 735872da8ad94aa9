#include "display/x11/X11Connection.h"

#include "display/DisplayEnvironment.h"

#include <cstdlib>
#include <cstring>

std::unique_ptr<X11Connection> X11Connection::Connect(std::string* error)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    const xcb_screen_t* screen = nullptr;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; it.rem > 0; i++, xcb_screen_next(&it)) {
            if (i == screenNumber)
                screen = it.data;
        }
    }
    if (!screen) {
        // xcb_connect hands back a connection in error rather than none: it is freed all the same.
        xcb_disconnect(connection);
        if (error)
            *error = "cannot open display " + DisplayEnvironment::DisplayName();
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screen));
}

X11Connection::X11Connection(xcb_connection_t* connection, const xcb_screen_t* screen)
    : fConnection(connection)
    , fScreen(screen)
{ }

X11Connection::~X11Connection()
{
    xcb_disconnect(fConnection);
}

xcb_atom_t X11Connection::Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        fConnection, xcb_intern_atom(fConnection, 0, uint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

int X11Connection::Check(xcb_void_cookie_t cookie)
{
    xcb_generic_error_t* error = xcb_request_check(fConnection, cookie);
    if (!error)
        return Lost() ? -1 : 0;
    const int code = error->error_code;
    std::free(error);
    return code;
}

std::string X11Connection::Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Up to 16 MB: more than any resource database or window name.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        fConnection, xcb_get_property(fConnection, 0, window, property, type, 0, 1 << 22), nullptr);
    std::string value;
    if (reply && reply->format != 0) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
            size_t(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

void X11Connection::SetProperty(xcb_window_t window, const char* property, xcb_atom_t type,
    uint8 format, uint32 count, const void* data)
{
    xcb_change_property(
        fConnection, XCB_PROP_MODE_REPLACE, window, Atom(property), type, format, count, data);
}

const xcb_visualtype_t* X11Connection::FindVisual(xcb_visualid_t id, uint8* depth) const
{
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(fScreen); d.rem > 0;
         xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0;
             xcb_visualtype_next(&v)) {
            if (v.data->visual_id == id) {
                if (depth)
                    *depth = d.data->depth;
                return v.data;
            }
        }
    }
    return nullptr;
}

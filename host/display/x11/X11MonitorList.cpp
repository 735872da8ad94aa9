#include "display/x11/X11MonitorList.h"

#include "display/x11/X11Connection.h"

#include <cstdlib>
#include <memory>
#include <xcb/randr.h>

namespace {

std::string atom_name(xcb_connection_t* c, xcb_atom_t atom)
{
    if (atom == XCB_ATOM_NONE)
        return {};
    auto reply = owned_reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    return std::string(
        xcb_get_atom_name_name(reply.get()), size_t(xcb_get_atom_name_name_length(reply.get())));
}

// RandR 1.5 brought monitors; asking an older server would be an X error.
bool has_monitors(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (!extension || !extension->present)
        return false;
    auto version
        = owned_reply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    return version
        && (version->major_version > 1
            || (version->major_version == 1 && version->minor_version >= 5));
}

} // namespace

status_t X11MonitorList::List(std::vector<MonitorGeometry>* monitors, std::string* error)
{
    monitors->clear();
    std::unique_ptr<X11Connection> connection = X11Connection::Connect(error);
    if (!connection)
        return B_ERROR;
    size_t primary = 0;
    List(*connection, monitors, &primary);
    return B_OK;
}

void X11MonitorList::List(
    X11Connection& connection, std::vector<MonitorGeometry>* monitors, size_t* primary)
{
    monitors->clear();
    *primary = 0;
    xcb_connection_t* c = connection.Get();
    if (has_monitors(c)) {
        auto reply = owned_reply(xcb_randr_get_monitors_reply(
            c, xcb_randr_get_monitors(c, connection.Root(), 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t& info = *it.data;
                if (info.width == 0 || info.height == 0)
                    continue;
                if (info.primary)
                    *primary = monitors->size();
                monitors->push_back(MonitorGeometry {
                    atom_name(c, info.name), info.x, info.y, info.width, info.height });
            }
        }
    }
    if (monitors->empty()) {
        const xcb_screen_t& screen = connection.Screen();
        monitors->push_back(
            MonitorGeometry { "", 0, 0, screen.width_in_pixels, screen.height_in_pixels });
    }
}

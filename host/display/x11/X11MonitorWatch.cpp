#include "display/x11/X11MonitorWatch.h"

#include "display/x11/X11Connection.h"
#include "display/x11/X11MonitorList.h"

#include <xcb/randr.h>

std::unique_ptr<MonitorWatch> X11MonitorWatch::Open(std::string* error)
{
    std::unique_ptr<X11Connection> connection = X11Connection::Connect(error);
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->Get();
    const uint32 rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, connection->Root(), XCB_CW_EVENT_MASK, &rootEvents);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        // Selecting RandR's events is an error before the client has said its version.
        free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        xcb_randr_select_input(c, connection->Root(),
            XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE
                | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    }
    auto watch = std::make_unique<X11MonitorWatch>(std::move(connection));
    // Listening before listing, so that no change between the two is missed.
    watch->Update(true);
    return watch;
}

X11MonitorWatch::X11MonitorWatch(std::unique_ptr<X11Connection> connection)
    : fConnection(std::move(connection))
{ }

X11MonitorWatch::~X11MonitorWatch() = default;

int X11MonitorWatch::Fd() const
{
    // A lost connection stays readable (hung up): it must leave the wait.
    return fConnection->Lost() ? -1 : fConnection->Fd();
}

bool X11MonitorWatch::Update(bool sync)
{
    // Whatever the server said (the root's configuration, RandR's notices) may be a change; the
    // monitors are listed again once for all of it. Requests answer in order, so a sync's list
    // is the server's list now. A notice read in with the list's replies waits in xcb's queue,
    // where the fd does not show it: the queue is looked at again after every list.
    bool list = sync;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(fConnection->Get())) {
            list = true;
            free(event);
        }
        if (fConnection->Lost())
            return false;
        if (!list)
            return true;
        ListNow();
        list = false;
    }
}

void X11MonitorWatch::ListNow()
{
    size_t primary = 0;
    X11MonitorList::List(*fConnection, &fMonitors, &primary);
}

status_t X11MonitorWatch::List(std::vector<MonitorGeometry>* monitors, std::string* error) const
{
    monitors->clear();
    if (fConnection->Lost()) {
        *error = "the X server went away";
        return B_ERROR;
    }
    *monitors = fMonitors;
    if (monitors->empty()) {
        *error = "the X server has no monitors";
        return B_ERROR;
    }
    return B_OK;
}

#include "display/x11/X11Display.h"

#include "display/DisplayScale.h"
#include "display/DriverAvailability.h"
#include "display/FrameSchedule.h"
#include "display/WindowEvents.h"
#include "display/WindowMonitor.h"
#include "display/x11/X11Connection.h"
#include "display/x11/X11Image.h"
#include "display/x11/X11ImageLink.h"
#include "display/x11/X11MonitorList.h"
#include "display/x11/X11MonitorWatch.h"
#include "display/x11/X11OwnWindow.h"
#include "support/SaverhostSay.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <xcb/randr.h>

const DisplayDriver X11Display::kDriver { "x11", DriverAvailability::X11, X11Display::Create,
    X11MonitorList::List, X11MonitorWatch::Open };

const DisplayDriver* saverhost_display_driver()
{
    return &X11Display::kDriver;
}

std::unique_ptr<Display> X11Display::Create(std::string* error)
{
    std::unique_ptr<X11Connection> connection = X11Connection::Connect(error);
    if (!connection)
        return nullptr;
    return std::make_unique<X11Display>(std::move(connection));
}

X11Display::X11Display(std::unique_ptr<X11Connection> connection)
    : fConnection(std::move(connection))
{
    // Asked for once, here: a round trip while the run goes could read events into xcb's queue
    // after the wait's look at the connection.
    fProtocols = fConnection->Atom("WM_PROTOCOLS");
    fDeleteWindow = fConnection->Atom("WM_DELETE_WINDOW");
    fActiveWindow = fConnection->Atom("_NET_ACTIVE_WINDOW");
}

X11Display::~X11Display()
{
    Close();
}

status_t X11Display::OpenWindow(
    const DisplayRequest& request, OpenedWindow* opened, std::string* error)
{
    fClosed = fGone = fExposed = fConfigured = fMapped = false;
    opened->foreign = request.windowId || request.rootWindow;
    if (opened->foreign)
        return OpenForeign(request.windowId, opened, error);

    status_t status = B_OK;
    std::string reason;
    fWindow = X11OwnWindow::Create(*fConnection, request, &status, &reason);
    if (!fWindow) {
        if (error)
            *error = reason;
        return status;
    }
    fViewable = false;
    auto geometry = owned_reply(xcb_get_geometry_reply(
        fConnection->Get(), xcb_get_geometry(fConnection->Get(), fWindow), nullptr));
    if (geometry) {
        fX = geometry->x, fY = geometry->y;
        fWidth = geometry->width, fHeight = geometry->height;
    }
    fHideCursor = request.mode == HostMode::save
        && (request.fullscreen || request.span || request.monitor || !request.monitorName.empty());
    return TakeVisual(fConnection->Screen().root_visual, error);
}

status_t X11Display::OpenForeign(
    std::optional<uint64> given, OpenedWindow* opened, std::string* error)
{
    char name[32] = "root";
    if (given)
        std::snprintf(name, sizeof(name), "0x%llx", static_cast<unsigned long long>(*given));
    auto fail = [&](status_t why, const std::string& reason) {
        if (error)
            *error = std::string("window ") + name + ": " + reason;
        return why;
    };
    xcb_connection_t* c = fConnection->Get();
    const xcb_window_t id = given ? xcb_window_t(*given) : fConnection->Root();
    if (given && *given > 0xffffffffu)
        return fail(B_BAD_VALUE, "no such window");
    auto geometry = owned_reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    auto attributes = owned_reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    if (!geometry || !attributes || geometry->width == 0 || geometry->height == 0)
        return fail(B_BAD_VALUE, "no such window");
    // Our own mask on it: its owner's stays as it is. Its size, mapping and end, and where its
    // pixels are gone.
    const uint32 mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (fConnection->Check(xcb_change_window_attributes_checked(c, id, XCB_CW_EVENT_MASK, &mask))
        != 0)
        return fail(B_BAD_VALUE, "no such window");
    fWindow = id;
    fForeign = true;
    fX = geometry->x;
    fY = geometry->y;
    fWidth = geometry->width;
    fHeight = geometry->height;
    fViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    fDepth = geometry->depth;
    const xcb_visualid_t visual = attributes->visual;
    if (TakeVisual(visual, error) != B_OK) {
        std::string reason = error ? *error : "";
        return fail(B_ERROR, reason);
    }
    opened->monitor = ForeignMonitor();
    return B_OK;
}

status_t X11Display::TakeVisual(xcb_visualid_t visual, std::string* error)
{
    uint8 depth = 0;
    fVisual = fConnection->FindVisual(visual, &depth);
    if (!fDepth)
        fDepth = depth;
    if (!fVisual) {
        if (error)
            *error = "the window's visual is not the screen's";
        return B_ERROR;
    }
    // Made now, so that a visual it cannot draw in is an error before the run starts.
    std::string reason;
    fImageLink = X11ImageLink::Open(*fConnection);
    fImage = X11Image::Create(ImageConnection(), fWindow, fDepth, *fVisual, std::max(fWidth, 1),
        std::max(fHeight, 1), &reason);
    if (!fImage) {
        if (error)
            *error = reason;
        return B_ERROR;
    }
    return B_OK;
}

X11Connection& X11Display::ImageConnection()
{
    return fImageLink ? fImageLink->Connection() : *fConnection;
}

std::optional<int32> X11Display::ForeignMonitor()
{
    xcb_connection_t* c = fConnection->Get();
    auto place = owned_reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, fWindow, fConnection->Root(), 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    std::vector<MonitorGeometry> monitors;
    size_t primary = 0;
    X11MonitorList::List(*fConnection, &monitors, &primary);
    return WindowMonitor::Of(monitors, place->dst_x, place->dst_y, fWidth, fHeight);
}

void X11Display::SetIcon(const rgb_color* pixels, int32 side)
{
    X11OwnWindow::SetIcon(*fConnection, fWindow, pixels, side);
}

status_t X11Display::ShowWindow(OpenedWindow* opened, std::string* error)
{
    if (!fForeign) {
        if (fHideCursor)
            X11OwnWindow::HideCursor(*fConnection, fWindow);
        MapAndWait();
    }
    if (fConnection->Lost() || fGone || fWidth <= 0 || fHeight <= 0) {
        if (error)
            *error = "cannot get the window's size: the X server went away";
        return B_ERROR;
    }
    opened->width = fWidth;
    opened->height = fHeight;
    // The image holds what the window shows: pieces go into it from the window's framebuffer.
    opened->direct = true;
    opened->frameInterval = FrameSchedule::IntervalForRate(FindRate());
    opened->scale = FindScale();
    return B_OK;
}

void X11Display::MapAndWait()
{
    using Clock = std::chrono::steady_clock;
    xcb_connection_t* c = fConnection->Get();
    const Clock::time_point deadline = Clock::now() + kMapLimit;
    // Only a window manager redirects what the root window's children ask for.
    auto root = owned_reply(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, fConnection->Root()), nullptr));
    bool managed = root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    xcb_map_window(c, fWindow);
    const uint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, fWindow, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    fConnection->Flush();
    // Either way the size read next is the one the window will have; a window the window manager
    // does not map yet shows when it does.
    while (!fConnection->Lost() && !fClosed && !fGone && !(fMapped && (!managed || fConfigured))) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY)
                managed = true;
            Handle(*event, nullptr);
            std::free(event);
        }
        if (fMapped && (!managed || fConfigured))
            break;
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd connection { fConnection->Fd(), POLLIN, 0 };
        if (poll(&connection, 1, int(left)) < 0 && errno != EINTR)
            break;
    }
}

void X11Display::PollWindow(WindowEvents& events)
{
    if (!fWindow)
        return;
    // What came while the window was shown, in its order.
    if (fEarly.key)
        events.KeyPressed();
    if (fEarly.button)
        events.ButtonPressed();
    if (fEarly.entered) {
        events.PointerRebase();
        events.PointerAt(fEarly.entered->first, fEarly.entered->second);
    }
    if (fEarly.moved)
        events.PointerAt(fEarly.moved->first, fEarly.moved->second);
    fEarly = EarlyInput {};
    while (xcb_generic_event_t* event = xcb_poll_for_event(fConnection->Get())) {
        Handle(*event, &events);
        std::free(event);
    }
    // Destroyed by another client, or the server dropped us: a close, not a failure.
    if (fClosed || fGone || fConnection->Lost()) {
        events.Closed();
        return;
    }
    if (fExposed)
        events.PictureLost();
    fExposed = false;
    events.SizeIs(fWidth, fHeight);
}

void X11Display::Handle(const xcb_generic_event_t& event, WindowEvents* events)
{
    if (fImage && fImage->TakeCompletion(event))
        return;
    switch (event.response_type & 0x7f) {
    case 0:
        HandleError(reinterpret_cast<const xcb_generic_error_t&>(event));
        break;
    case XCB_KEY_PRESS:
        if (events)
            events->KeyPressed();
        else
            fEarly.key = true;
        break;
    case XCB_BUTTON_PRESS:
        // The wheel too: its turns are buttons 4 to 7.
        if (events)
            events->ButtonPressed();
        else
            fEarly.button = true;
        break;
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        if (events)
            events->PointerAt(motion.event_x, motion.event_y);
        else
            fEarly.moved = { motion.event_x, motion.event_y };
        break;
    }
    case XCB_ENTER_NOTIFY: {
        // Measured afresh from where it came in (often while the window is mapped, before
        // anything is reported).
        const auto& enter = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
        if (events) {
            events->PointerRebase();
            events->PointerAt(enter.event_x, enter.event_y);
        } else {
            fEarly.entered = { enter.event_x, enter.event_y };
            fEarly.moved.reset();
        }
        break;
    }
    case XCB_EXPOSE:
        // Its pixels there are gone; and only a window that can be seen is exposed.
        if (reinterpret_cast<const xcb_expose_event_t&>(event).window == fWindow)
            fExposed = fViewable = true;
        break;
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window != fWindow)
            break;
        fConfigured = true;
        // Moved or resized under the pointer; a restack alone leaves it where it was.
        if (events
            && (configure.x != fX || configure.y != fY || configure.width != fWidth
                || configure.height != fHeight))
            events->PointerRebase();
        fX = configure.x;
        fY = configure.y;
        fWidth = configure.width;
        fHeight = configure.height;
        break;
    }
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window == fWindow)
            fMapped = fViewable = fExposed = true;
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == fWindow)
            fViewable = false;
        break;
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == fWindow)
            fGone = true;
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (!fForeign && message.window == fWindow && message.type == fProtocols
            && message.format == 32 && message.data.data32[0] == fDeleteWindow)
            fClosed = true;
        break;
    }
    default:
        break;
    }
}

void X11Display::HandleError(const xcb_generic_error_t& error)
{
    // A window destroyed under us: what is put into it fails before its DestroyNotify is read.
    if (error.resource_id == fWindow) {
        fGone = true;
        return;
    }
    // Said once: going on beats ending, and a window that is going away brings a burst of errors.
    if (fGone || fErrorSaid)
        return;
    fErrorSaid = true;
    say("X error " + std::to_string(error.error_code) + " (request "
        + std::to_string(error.major_code) + "." + std::to_string(error.minor_code)
        + "); going on");
}

double X11Display::FindScale()
{
    const xcb_screen_t& screen = fConnection->Screen();
    std::optional<double> dpi;
    if (screen.width_in_millimeters > 0 && screen.height_in_millimeters > 0) {
        const double pixels = std::hypot(screen.width_in_pixels, screen.height_in_pixels);
        const double inches
            = std::hypot(screen.width_in_millimeters, screen.height_in_millimeters) / 25.4;
        dpi = DisplayScale::FromDpi(pixels / inches);
    }
    // Where desktops put Xft.dpi (what xrdb sets).
    const std::string resources = fConnection->Property(
        fConnection->Root(), fConnection->Atom("RESOURCE_MANAGER"), XCB_ATOM_STRING);
    return DisplayScale::Choose(DisplayScale::FromResources(resources.c_str()),
        DisplayScale::FromGdkScale(std::getenv("GDK_SCALE")), dpi);
}

int32 X11Display::FindRate()
{
    xcb_connection_t* c = fConnection->Get();
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present)
        return FrameSchedule::kDefaultRate;
    auto info = owned_reply(xcb_randr_get_screen_info_reply(
        c, xcb_randr_get_screen_info(c, fConnection->Root()), nullptr));
    return info && info->rate > 0 ? int32(info->rate) : FrameSchedule::kDefaultRate;
}

void X11Display::RaiseWindow()
{
    if (!fWindow || fConnection->Lost())
        return;
    xcb_connection_t* c = fConnection->Get();
    const uint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, fWindow, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The window manager may refuse: a request from an application (source 1).
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = fWindow;
    message.type = fActiveWindow;
    message.data.data32[0] = 1;
    xcb_send_event(c, 0, fConnection->Root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    fConnection->Flush();
}

int X11Display::ConnectionFd() const
{
    if (!fWindow || fConnection->Lost())
        return -1;
    return fImageLink ? fImageLink->WaitFd() : fConnection->Fd();
}

bool X11Display::FrameWanted()
{
    if (fImage && fImageLink)
        fImageLink->Update(*fImage);
    // An images' connection that broke (the server gone) holds nothing up: the events' connection
    // says the end.
    return !fImage || !fImage->Busy() || ImageConnection().Lost();
}

bool X11Display::PrepareFrame(const Framebuffer& shadow, int32* width, int32* height)
{
    if (!fImage || fImage->Width() != shadow.Width() || fImage->Height() != shadow.Height()) {
        fImage.reset();
        std::string error;
        fImage = X11Image::Create(
            ImageConnection(), fWindow, fDepth, *fVisual, shadow.Width(), shadow.Height(), &error);
        if (!fImage)
            return false;
    }
    *width = fWidth;
    *height = fHeight;
    return true;
}

bool X11Display::ShowFrame(const Frame& frame)
{
    if (!fImage || fConnection->Lost() || ImageConnection().Lost())
        return false;
    fImage->Copy(frame);
    return true;
}

void X11Display::SendFrame()
{
    if (!fImage || ImageConnection().Lost())
        return;
    // The server's word that it has read it waits on the images' connection until the next frame
    // asks for it (FrameWanted).
    fImage->Send();
}

void X11Display::CloseWindow()
{
    const bool lost = fConnection->Lost();
    if (fImage && (lost || ImageConnection().Lost()))
        fImage->Abandon();
    fImage.reset();
    fImageLink.reset();
    if (fWindow && !lost) {
        xcb_connection_t* c = fConnection->Get();
        if (fForeign) {
            // Its events are its owner's again.
            const uint32 none = 0;
            xcb_change_window_attributes(c, fWindow, XCB_CW_EVENT_MASK, &none);
        } else if (!fGone) {
            xcb_destroy_window(c, fWindow);
        }
        // Waits for the server, so that nothing of the window is left to say once the run ends.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    fWindow = 0;
    fForeign = false;
    fHideCursor = false;
    fDepth = 0;
    fVisual = nullptr;
    fViewable = fMapped = fConfigured = fExposed = fClosed = fGone = false;
    fEarly = EarlyInput {};
    fWidth = fHeight = 0;
}

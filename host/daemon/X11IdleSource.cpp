#include "X11IdleSource.h"

#include <algorithm>
#include <cstdlib>
#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

X11IdleSource::X11IdleSource(xcb_connection_t* connection, Listener listener)
    : fConnection(connection)
    , fListener(std::move(listener))
{ }

std::unique_ptr<X11IdleSource> X11IdleSource::Open(
    std::chrono::milliseconds timeout, Listener listener, std::string* why)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        const char* name = std::getenv("DISPLAY");
        *why = std::string("cannot open display ") + (name ? name : "");
        return nullptr;
    }
    std::unique_ptr<X11IdleSource> source(new X11IdleSource(connection, std::move(listener)));
    const xcb_query_extension_reply_t* extension
        = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (extension == nullptr || !extension->present) {
        *why = "this X server gives no idle time (no MIT-SCREEN-SAVER extension)";
        return nullptr;
    }
    source->fFirstEvent = extension->first_event;
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(connection, &xcb_dpms_id);
    source->fDpms = dpms != nullptr && dpms->present;

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; i++)
        xcb_screen_next(&screens);
    source->fRoot = screens.data->root;

    if (xcb_get_screen_saver_reply_t* old
        = xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr)) {
        source->fOldTimeout = int16_t(old->timeout);
        source->fOldInterval = int16_t(old->interval);
        source->fOldBlanking = old->prefer_blanking;
        source->fOldExposures = old->allow_exposures;
        free(old);
    }
    // An external saver of no size: the server maps it instead of blanking.
    xcb_screensaver_set_attributes(connection, source->fRoot, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, 0, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_screensaver_select_input(connection, source->fRoot, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    source->SetTimeout(timeout);
    xcb_flush(connection);
    return source;
}

X11IdleSource::~X11IdleSource()
{
    if (!xcb_connection_has_error(fConnection)) {
        xcb_screensaver_unset_attributes(fConnection, fRoot);
        xcb_set_screen_saver(fConnection, fOldTimeout, fOldInterval, fOldBlanking, fOldExposures);
        free(xcb_get_input_focus_reply(fConnection, xcb_get_input_focus(fConnection), nullptr));
    }
    xcb_disconnect(fConnection);
}

int X11IdleSource::Fd() const
{
    return xcb_get_file_descriptor(fConnection);
}

void X11IdleSource::Prepare()
{
    // Events read along with a reply wait in xcb's queue: handled before the loop sleeps.
    Handle();
    xcb_flush(fConnection);
}

void X11IdleSource::Dispatch()
{
    Handle();
}

void X11IdleSource::Handle()
{
    if (fFailed)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(fConnection)) {
        if ((event->response_type & 0x7f) == fFirstEvent + XCB_SCREENSAVER_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_screensaver_notify_event_t*>(event);
            if (notify->state == XCB_SCREENSAVER_STATE_ON) {
                // The server's saver gives way at once: the savers' windows do not show while
                // it is on. The end this brings is ours, not the user's.
                fOwnReset = true;
                xcb_force_screen_saver(fConnection, XCB_SCREEN_SAVER_RESET);
                xcb_flush(fConnection);
                if (fListener.idle)
                    fListener.idle();
            } else if (notify->state == XCB_SCREENSAVER_STATE_OFF) {
                if (!fOwnReset && fListener.resumed)
                    fListener.resumed();
                fOwnReset = false;
            }
        }
        free(event);
    }
    if (xcb_connection_has_error(fConnection)) {
        fFailed = true;
        if (fListener.lost)
            fListener.lost("the connection to the X server is lost");
    }
}

void X11IdleSource::SetTimeout(std::chrono::milliseconds timeout)
{
    // The server counts whole seconds, up to 32767.
    const long long seconds = std::clamp<long long>((timeout.count() + 999) / 1000, 1, 32767);
    xcb_set_screen_saver(
        fConnection, int16_t(seconds), 0, XCB_BLANKING_NOT_PREFERRED, XCB_EXPOSURES_ALLOWED);
    Reset();
}

void X11IdleSource::Reset()
{
    xcb_force_screen_saver(fConnection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(fConnection);
}

bool X11IdleSource::SetScreensOn(bool on)
{
    if (!fDpms || fFailed)
        return false;
    if (!on)
        xcb_dpms_enable(fConnection);
    xcb_dpms_force_level(fConnection, on ? XCB_DPMS_DPMS_MODE_ON : XCB_DPMS_DPMS_MODE_OFF);
    xcb_flush(fConnection);
    return true;
}

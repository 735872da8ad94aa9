/*
 * Opens a second X connection, selects the window's structure events on it, asks for the map and
 * collects events until the answer is complete or the deadline passes. MapAndWait drives the
 * sequence; Watch owns the connection and turns events into flags of the Answer, and Library holds
 * the libX11 functions both call. The order matters: events are selected before the map request,
 * or an early MapNotify would be missed. The last step syncs SDL's connection, not the watching
 * one, and keeps the queued events there for SDL to read.
 */
#include "display/x11/X11WindowMapper.h"

#include "display/x11/X11Library.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <memory>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Library {
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*selectInput)(Display*, Window, long) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    int (*mapRaised)(Display*, Window) = nullptr;
    int (*eventsQueued)(Display*, int) = nullptr;
    int (*nextEvent)(Display*, XEvent*) = nullptr;
    int (*connectionNumber)(Display*) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;

    // True only when every function was found, so the code after a successful load calls the
    // pointers without checking them one by one.
    bool Load()
    {
        openDisplay = X11Library::X11<Display*(const char*)>("XOpenDisplay");
        closeDisplay = X11Library::X11<int(Display*)>("XCloseDisplay");
        selectInput = X11Library::X11<int(Display*, Window, long)>("XSelectInput");
        getWindowAttributes
            = X11Library::X11<Status(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
        defaultRootWindow = X11Library::X11<Window(Display*)>("XDefaultRootWindow");
        mapRaised = X11Library::X11<int(Display*, Window)>("XMapRaised");
        eventsQueued = X11Library::X11<int(Display*, int)>("XEventsQueued");
        nextEvent = X11Library::X11<int(Display*, XEvent*)>("XNextEvent");
        connectionNumber = X11Library::X11<int(Display*)>("XConnectionNumber");
        flush = X11Library::X11<int(Display*)>("XFlush");
        sync = X11Library::X11<int(Display*, Bool)>("XSync");
        return openDisplay && closeDisplay && selectInput && getWindowAttributes
            && defaultRootWindow && mapRaised && eventsQueued && nextEvent && connectionNumber
            && flush && sync;
    }
};

// The watching connection, closed with it.
class Watch {
public:
    // Takes over `display` and closes it in the destructor, but only refers to `library`, which
    // must outlive it; MapAndWait passes a static one.
    Watch(const Library& library, Display* display)
        : fLibrary(library)
        , fDisplay(display)
    { }
    ~Watch() { fLibrary.closeDisplay(fDisplay); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Takes what has arrived, without waiting for more (QueuedAfterReading).
    void Take(Window window, X11WindowMapper::Answer* answer)
    {
        // This mode does not flush Xlib's output buffer, so requests must have been flushed before
        // the first call.
        while (fLibrary.eventsQueued(fDisplay, QueuedAfterReading) > 0) {
            XEvent event;
            fLibrary.nextEvent(fDisplay, &event);
            if (event.xany.window != window)
                continue;
            // Flags are only set here, so the answer builds up over several calls. A reparent sets
            // `managed` even when the look at the root window found no manager, and the wait then
            // includes the configure too.
            if (event.type == MapNotify)
                answer->mapped = true;
            else if (event.type == ConfigureNotify)
                answer->configured = true;
            else if (event.type == ReparentNotify)
                answer->managed = true;
        }
    }

    // False once the deadline has passed.
    bool WaitUntil(Clock::time_point deadline)
    {
        // Rounded up, so that 0.4 ms left polls for 1 ms; rounded down it would be 0 and end the
        // wait early.
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd connection { fLibrary.connectionNumber(fDisplay), POLLIN, 0 };
        // A poll that times out returns 0 and still counts as true: the caller takes events once
        // more, and the next call finds the deadline passed. A signal only cuts the sleep short;
        // other poll errors end the wait.
        return poll(&connection, 1, int(left)) >= 0 || errno == EINTR;
    }

private:
    const Library& fLibrary;
    Display* fDisplay;
};

} // namespace

X11WindowMapper::Answer X11WindowMapper::MapAndWait(
    SDL_Window* sdlWindow, std::chrono::milliseconds limit)
{
    Answer answer;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11
        || !info.info.x11.display)
        return answer;
    // Loaded on the first call that gets this far and kept for the process; a failed load is
    // remembered too and not tried again.
    static Library library;
    static const bool loaded = library.Load();
    if (!loaded)
        return answer;
    Display* display = library.openDisplay(nullptr);
    if (!display)
        return answer;
    // From here on each return closes the connection through the destructor.
    Watch watch(library, display);
    const Window window = info.info.x11.window;
    answer.asked = true;
    const Clock::time_point deadline = Clock::now() + limit;

    // Only a window manager redirects what the root window's children ask for.
    XWindowAttributes root {};
    // all_event_masks joins the masks of every client on the root window, so another client's
    // redirect shows up in it.
    answer.managed = library.getWindowAttributes(display, library.defaultRootWindow(display), &root)
        && (root.all_event_masks & SubstructureRedirectMask) != 0;
    // Selected before the map is asked for, in the same stream of requests.
    library.selectInput(display, window, StructureNotifyMask);
    library.mapRaised(display, window);
    // Neither Take nor poll sends buffered requests; without this the map request could sit in the
    // buffer until the deadline.
    library.flush(display);
    // Events are taken before the time is checked, so even a zero limit looks once.
    do {
        watch.Take(window, &answer);
        if (answer.mapped && (!answer.managed || answer.configured))
            break;
    } while (watch.WaitUntil(deadline));

    // The server sent SDL the same events; a round trip on its connection brings them all in.
    library.sync(info.info.x11.display, False);
    return answer;
}

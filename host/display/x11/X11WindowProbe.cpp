/*
 * Inspects a window by id over a private X connection, with a counting error handler in place from
 * a successful Open until Close. Each query notes the error counter, sends its requests, syncs so
 * that late errors have arrived, and fails if the counter moved. WatchExposure must succeed before
 * TakeExposure can report anything, and both GetSize and TakeExposure update the viewable flag
 * that WasViewable returns. Without an open connection the queries return false or 0.
 */
#include "display/x11/X11WindowProbe.h"

#include "display/x11/X11Library.h"

#include <X11/Xlib.h>

namespace {

// Xlib errors arrive in a callback with no user data; the probe and SDL run on the host's main
// thread only, so a plain counter will do.
int gErrors = 0;

// Returning is what keeps the process alive, since Xlib's default handler exits; Xlib ignores the
// value returned.
int count_error(Display*, XErrorEvent*)
{
    gErrors++;
    return 0;
}

} // namespace

struct X11WindowProbe::Library {
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    int (*selectInput)(Display*, Window, long) = nullptr;
    int (*eventsQueued)(Display*, int) = nullptr;
    int (*nextEvent)(Display*, XEvent*) = nullptr;
    Bool (*translateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    // The handler that was in place before Open, put back by Close.
    XErrorHandler previousHandler = nullptr;

    bool Load()
    {
        openDisplay = X11Library::X11<Display*(const char*)>("XOpenDisplay");
        closeDisplay = X11Library::X11<int(Display*)>("XCloseDisplay");
        setErrorHandler = X11Library::X11<XErrorHandler(XErrorHandler)>("XSetErrorHandler");
        getWindowAttributes
            = X11Library::X11<Status(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
        sync = X11Library::X11<int(Display*, Bool)>("XSync");
        defaultRootWindow = X11Library::X11<Window(Display*)>("XDefaultRootWindow");
        selectInput = X11Library::X11<int(Display*, Window, long)>("XSelectInput");
        eventsQueued = X11Library::X11<int(Display*, int)>("XEventsQueued");
        nextEvent = X11Library::X11<int(Display*, XEvent*)>("XNextEvent");
        translateCoordinates
            = X11Library::X11<Bool(Display*, Window, Window, int, int, int*, int*, Window*)>(
                "XTranslateCoordinates");
        return openDisplay && closeDisplay && setErrorHandler && getWindowAttributes && sync
            && defaultRootWindow && selectInput && eventsQueued && nextEvent
            && translateCoordinates;
    }
};

X11WindowProbe::X11WindowProbe() = default;

X11WindowProbe::~X11WindowProbe()
{
    Close();
}

status_t X11WindowProbe::Open(std::string* error)
{
    // Reopening must first undo the earlier Open: otherwise its connection would leak and
    // count_error would be saved as its own previous handler, never to be removed.
    Close();
    auto* library = new Library;
    if (!library->Load()) {
        delete library;
        if (error)
            *error = "libX11 is not available";
        return B_UNSUPPORTED;
    }
    Display* display = library->openDisplay(nullptr);
    if (!display) {
        delete library;
        if (error)
            *error = "cannot connect to the X display";
        return B_ERROR;
    }
    // Installed only once the connection stands, so the failures above leave the process's handler
    // as it was.
    library->previousHandler = library->setErrorHandler(count_error);
    fLibrary = library;
    fDisplay = display;
    return B_OK;
}

bool X11WindowProbe::GetSize(uint64 window, int32* width, int32* height)
{
    if (!fDisplay)
        return false;
    auto* display = static_cast<Display*>(fDisplay);
    int before = gErrors;
    XWindowAttributes attributes {};
    Status ok = fLibrary->getWindowAttributes(display, Window(window), &attributes);
    fLibrary->sync(display, False);
    // The outputs are written only past this point; on failure the caller's values and the last
    // viewable state stay as they were.
    if (!ok || gErrors != before)
        return false;
    *width = attributes.width;
    *height = attributes.height;
    // An unmapped window still counts as found: its size is returned and only this flag turns
    // false.
    fViewable = attributes.map_state == IsViewable;
    return true;
}

bool X11WindowProbe::WatchExposure(uint64 window)
{
    if (!fDisplay)
        return false;
    auto* display = static_cast<Display*>(fDisplay);
    const int before = gErrors;
    fLibrary->selectInput(display, Window(window), ExposureMask);
    // Selecting events has no reply, so a bad id shows up only as an error that this round trip
    // brings in.
    fLibrary->sync(display, False);
    if (gErrors != before)
        return false;
    // One window is watched at a time. A later success replaces it, and events of the former
    // window are then dropped by TakeExposure; a failure keeps the former one.
    fWatched = window;
    return true;
}

bool X11WindowProbe::TakeExposure()
{
    // Window id 0 stands for nothing watched.
    if (!fDisplay || fWatched == 0)
        return false;
    auto* display = static_cast<Display*>(fDisplay);
    bool exposed = false;
    // QueuedAfterReading reads what has arrived without waiting for more.
    while (fLibrary->eventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event;
        fLibrary->nextEvent(display, &event);
        // The queue is drained even after a match, so several Expose events for one uncovering
        // make a single true.
        exposed = exposed || (event.type == Expose && uint64(event.xexpose.window) == fWatched);
    }
    // Mapped again, it shows at once, not when its state is next asked for.
    if (exposed)
        fViewable = true;
    return exposed;
}

bool X11WindowProbe::GetPlace(uint64 window, int32* x, int32* y)
{
    if (!fDisplay)
        return false;
    auto* display = static_cast<Display*>(fDisplay);
    const int before = gErrors;
    XWindowAttributes attributes {};
    int rootX = 0, rootY = 0;
    Window child = None;
    // Translates the window's point (0, 0) into its own root's coordinates: a window whose corner
    // is 100 right and 50 down gives x 100, y 50. Using attributes.root rather than the default
    // root keeps this right for a window on another screen.
    if (!fLibrary->getWindowAttributes(display, Window(window), &attributes)
        || !fLibrary->translateCoordinates(
            display, Window(window), attributes.root, 0, 0, &rootX, &rootY, &child))
        return false;
    fLibrary->sync(display, False);
    if (gErrors != before)
        return false;
    *x = rootX;
    *y = rootY;
    return true;
}

uint64 X11WindowProbe::DefaultRoot()
{
    if (!fDisplay)
        return 0;
    return fLibrary->defaultRootWindow(static_cast<Display*>(fDisplay));
}

void X11WindowProbe::Close()
{
    // The connection is closed while count_error is still installed, so an error that arrives
    // during closing is counted rather than handed to the previous handler. Both pointers are
    // cleared, so the destructor can follow an explicit Close.
    if (fDisplay) {
        fLibrary->closeDisplay(static_cast<Display*>(fDisplay));
        fDisplay = nullptr;
    }
    if (fLibrary) {
        fLibrary->setErrorHandler(fLibrary->previousHandler);
        delete fLibrary;
        fLibrary = nullptr;
    }
    fWatched = 0;
}

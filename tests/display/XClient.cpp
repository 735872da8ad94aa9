/*
 * Holds one Xlib connection, opened in the constructor and closed in the destructor, and turns
 * calls into requests on it. Calls that change windows end with XSync, so the server has handled
 * the request before the caller looks at the result. Creating a window, asking for the root and
 * reading pixels report a connection that did not open; the other calls need IsOpen() to be true.
 */
#include "XClient.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

XClient::XClient(const std::string& display)
{
    fDisplay = XOpenDisplay(display.c_str());
}

XClient::~XClient()
{
    if (fDisplay)
        XCloseDisplay(static_cast<Display*>(fDisplay));
}

uint64 XClient::CreateWindow(int32 width, int32 height, int32 x, int32 y, uint32 background)
{
    auto* display = static_cast<Display*>(fDisplay);
    if (!display)
        return 0;
    int screen = DefaultScreen(display);
    // Xvfb's 24-bit screens are TrueColor, 0xRRGGBB a pixel.
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, unsigned(width),
        unsigned(height), 0, BlackPixel(display, screen), background);
    XStoreName(display, window, "display-test foreign window");
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

uint64 XClient::Root()
{
    auto* display = static_cast<Display*>(fDisplay);
    return display ? DefaultRootWindow(display) : 0;
}

void XClient::ResizeWindow(uint64 window, int32 width, int32 height)
{
    auto* display = static_cast<Display*>(fDisplay);
    XResizeWindow(display, Window(window), unsigned(width), unsigned(height));
    XSync(display, False);
}

void XClient::DestroyWindow(uint64 window)
{
    auto* display = static_cast<Display*>(fDisplay);
    XDestroyWindow(display, Window(window));
    XSync(display, False);
}

bool XClient::ReadPixels(uint64 window, std::vector<rgb_color>* pixels, int32* width, int32* height)
{
    auto* display = static_cast<Display*>(fDisplay);
    XWindowAttributes attributes;
    // The size is asked of the server, so a resize since the window was made is picked up.
    if (!display || !XGetWindowAttributes(display, Window(window), &attributes))
        return false;
    XImage* image = XGetImage(display, Window(window), 0, 0, unsigned(attributes.width),
        unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    *width = attributes.width;
    *height = attributes.height;
    pixels->resize(size_t(*width) * size_t(*height));
    for (int32 y = 0; y < *height; y++) {
        for (int32 x = 0; x < *width; x++) {
            // Taken as 0xRRGGBB: 0x123456 becomes { 0x12, 0x34, 0x56, 255 }. The casts drop the
            // higher bits, and alpha is fixed at opaque.
            unsigned long p = XGetPixel(image, x, y);
            (*pixels)[size_t(y) * size_t(*width) + size_t(x)]
                = rgb_color { uint8(p >> 16), uint8(p >> 8), uint8(p), 255 };
        }
    }
    XDestroyImage(image);
    return true;
}

void XClient::RequestClose(uint64 window)
{
    auto* display = static_cast<Display*>(fDisplay);
    XEvent event {};
    // A request, not a kill: with an empty event mask the server hands the event to the client
    // that created the window, and that client decides what to do. Format 32 means the payload is
    // read from data.l.
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, Window(window), False, NoEventMask, &event);
    XSync(display, False);
}

std::vector<uint32> XClient::Property32(uint64 window, const char* name)
{
    auto* display = static_cast<Display*>(fDisplay);
    std::vector<uint32> items;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Reads at most 1L << 20 units of 32 bits, of whatever type. A property that does not exist
    // still returns Success, with no data, which is why the pointer is tested too.
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, name, False), 0, 1L << 20,
            False, AnyPropertyType, &type, &format, &count, &left, &data)
            != Success
        || !data)
        return items;
    // Xlib hands 32-bit items over as longs.
    if (format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; i++)
            items.push_back(uint32(values[i]));
    }
    XFree(data);
    return items;
}

namespace {

bool gRedirectRefused = false;

// Stands in for Xlib's default handler, which would end the process on a refusal.
int note_refusal(Display*, XErrorEvent* event)
{
    gRedirectRefused = event->error_code == BadAccess;
    return 0;
}

} // namespace

// The server lets one client at a time select SubstructureRedirectMask on a window and answers a
// second with BadAccess, which arrives asynchronously. The first XSync lets errors of earlier
// requests reach the old handler; the second brings in a refusal before that handler is put back
// and the flag is read.
bool XClient::RedirectMaps()
{
    auto* display = static_cast<Display*>(fDisplay);
    XSync(display, False);
    gRedirectRefused = false;
    XErrorHandler previous = XSetErrorHandler(note_refusal);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !gRedirectRefused;
}

// Looks at the queue before the clock, so a timeout of 0 still looks once; 20 ms gives up to five
// looks with four sleeps between them. Events of other types stay queued.
uint64 XClient::NextMapRequest(int32 timeoutMs)
{
    auto* display = static_cast<Display*>(fDisplay);
    for (int32 waited = 0;; waited += 5) {
        XEvent event;
        if (XCheckTypedEvent(display, MapRequest, &event))
            return event.xmaprequest.window;
        if (waited >= timeoutMs)
            return 0;
        usleep(5000);
    }
}

// This also grants a request caught by NextMapRequest: the server does not redirect a map made by
// the client that holds the redirect.
void XClient::MapWindow(uint64 window)
{
    auto* display = static_cast<Display*>(fDisplay);
    XMapWindow(display, Window(window));
    XSync(display, False);
}

void XClient::UnmapWindow(uint64 window)
{
    auto* display = static_cast<Display*>(fDisplay);
    XUnmapWindow(display, Window(window));
    XSync(display, False);
}

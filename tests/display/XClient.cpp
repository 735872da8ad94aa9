#include "XClient.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

XClient::XClient(const std::string& display)
{
    fDisplay = XOpenDisplay(display.c_str());
}

XClient::~XClient()
{
    if (fDisplay)
        XCloseDisplay(static_cast<Display*>(fDisplay));
}

uint64 XClient::CreateWindow(int32 width, int32 height)
{
    auto* display = static_cast<Display*>(fDisplay);
    if (!display)
        return 0;
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
        unsigned(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, "display-test foreign window");
    XMapRaised(display, window);
    XSync(display, False);
    return window;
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

void XClient::RequestClose(uint64 window)
{
    auto* display = static_cast<Display*>(fDisplay);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, Window(window), False, NoEventMask, &event);
    XSync(display, False);
}

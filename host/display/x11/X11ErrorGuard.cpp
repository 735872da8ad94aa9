#include "display/x11/X11ErrorGuard.h"

#include "display/x11/X11Library.h"
#include "say.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <atomic>
#include <string>

namespace {

using SetErrorHandler = XErrorHandler(XErrorHandler);
using SetIOErrorHandler = XIOErrorHandler(XIOErrorHandler);
using IOErrorExitHandler = void(Display*, void*);
using SetIOErrorExitHandler = void(Display*, IOErrorExitHandler*, void*);
using GetErrorText = int(Display*, int, char*, int);

// Xlib calls its handlers on whichever thread made the failing call.
std::atomic<Display*> gDisplay { nullptr };
std::atomic<uint64> gWindow { 0 };
std::atomic<bool> gWindowGone { false };
std::atomic<bool> gConnectionLost { false };
std::atomic<bool> gOtherErrorSaid { false };
XErrorHandler gPreviousErrorHandler = nullptr;
XIOErrorHandler gPreviousIOErrorHandler = nullptr;
bool gIOHandlerSet = false;

int on_error(Display* display, XErrorEvent* event)
{
    if (event->resourceid != 0 && event->resourceid == gWindow.load()) {
        gWindowGone = true;
        return 0;
    }
    // Said once: going on beats Xlib's exit, and a window that is going away brings a burst of
    // errors about what hung on it.
    if (!gWindowGone && !gOtherErrorSaid.exchange(true)) {
        char text[160] = "";
        if (auto* getText = X11Library::X11<GetErrorText>("XGetErrorText"))
            getText(display, event->error_code, text, sizeof(text));
        say(std::string("X error: ") + text + " (request " + std::to_string(event->request_code)
            + "." + std::to_string(event->minor_code) + "); going on");
    }
    return 0;
}

int on_io_error(Display* display)
{
    if (display == gDisplay.load()) {
        // Quietly: the exit handler below returns, and the run ends as a close.
        gConnectionLost = true;
        return 0;
    }
    return gPreviousIOErrorHandler ? gPreviousIOErrorHandler(display) : 0;
}

void on_io_error_exit(Display*, void*)
{
    gConnectionLost = true;
}

} // namespace

X11ErrorGuard::~X11ErrorGuard()
{
    Remove();
}

bool X11ErrorGuard::Install(SDL_Window* window)
{
    Remove();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11
        || !info.info.x11.display)
        return false;
    auto* setError = X11Library::X11<SetErrorHandler>("XSetErrorHandler");
    auto* setIOError = X11Library::X11<SetIOErrorHandler>("XSetIOErrorHandler");
    auto* setIOExit = X11Library::X11<SetIOErrorExitHandler>("XSetIOErrorExitHandler");
    if (!setError)
        return false;
    Display* connection = info.info.x11.display;
    gDisplay = connection;
    gWindow = uint64(info.info.x11.window);
    gWindowGone = false;
    gConnectionLost = false;
    gOtherErrorSaid = false;
    gPreviousErrorHandler = setError(on_error);
    // Without the exit handler Xlib would exit once the handler returned: keep the default.
    if (setIOError && setIOExit) {
        gPreviousIOErrorHandler = setIOError(on_io_error);
        gIOHandlerSet = true;
        setIOExit(connection, on_io_error_exit, nullptr);
    }
    fInstalled = true;
    // DestroyNotify comes to SDL (it selects StructureNotify), which passes it on only so.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void X11ErrorGuard::See(const SDL_Event& event)
{
    if (!fInstalled || event.type != SDL_SYSWMEVENT || !event.syswm.msg
        || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && uint64(x.xdestroywindow.window) == gWindow.load())
        gWindowGone = true;
}

void X11ErrorGuard::Remove()
{
    if (!fInstalled)
        return;
    fInstalled = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    if (auto* setError = X11Library::X11<SetErrorHandler>("XSetErrorHandler"))
        setError(gPreviousErrorHandler);
    if (auto* setIOError = X11Library::X11<SetIOErrorHandler>("XSetIOErrorHandler");
        setIOError && gIOHandlerSet)
        setIOError(gPreviousIOErrorHandler);
    gIOHandlerSet = false;
    // The connection keeps its exit handler until it is closed; it only notes the loss.
    gPreviousErrorHandler = nullptr;
    gPreviousIOErrorHandler = nullptr;
    gWindow = 0;
    gDisplay = nullptr;
}

void X11ErrorGuard::Settle()
{
    Display* display = gDisplay.load();
    if (!fInstalled || !display || gConnectionLost.load())
        return;
    if (auto* sync = X11Library::X11<int(Display*, Bool)>("XSync"))
        sync(display, False);
}

bool X11ErrorGuard::WindowGone() const
{
    return gWindowGone.load();
}

bool X11ErrorGuard::ConnectionLost() const
{
    return gConnectionLost.load();
}

// One connection to the X server that DISPLAY names, on xcb: its screen, the atoms the driver uses
// and requests whose errors come back to the caller that made them (checked requests), so that no
// error handler is needed process-wide. A server that goes away leaves the connection in error
// (Lost()); every call then fails quietly and the caller ends the run as a close.
#pragma once

#include "support/Types.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <xcb/xcb.h>

class X11Connection {
public:
    // Null with `error` set ("cannot open display :68") when the server cannot be reached.
    static std::unique_ptr<X11Connection> Connect(std::string* error);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* Get() const { return fConnection; }
    const xcb_screen_t& Screen() const { return *fScreen; }
    xcb_window_t Root() const { return fScreen->root; }
    int Fd() const { return xcb_get_file_descriptor(fConnection); }

    // The server dropped the connection (or it broke): nothing reaches it any more.
    bool Lost() const { return xcb_connection_has_error(fConnection) != 0; }

    // The atom called `name`, made if it is not there yet; XCB_ATOM_NONE when it cannot be had.
    xcb_atom_t Atom(const char* name);
    // Waits for the answer to a checked request: 0 when it succeeded, else the X error's code
    // (or -1 when the connection is lost).
    int Check(xcb_void_cookie_t cookie);

    // A property's value on `window`, as the server holds it; empty when it has none.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    void SetProperty(xcb_window_t window, const char* property, xcb_atom_t type, uint8 format,
        uint32 count, const void* data);

    // The visual `id` of the screen, with its depth in `depth`; null when it is none of them.
    const xcb_visualtype_t* FindVisual(xcb_visualid_t id, uint8* depth = nullptr) const;

    void Flush() { xcb_flush(fConnection); }

private:
    X11Connection(xcb_connection_t* connection, const xcb_screen_t* screen);

    xcb_connection_t* fConnection;
    const xcb_screen_t* fScreen;
};

// An xcb reply, freed with its owner.
template <typename Reply> using X11Reply = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply> X11Reply<Reply> owned_reply(Reply* reply)
{
    return X11Reply<Reply>(reply, &std::free);
}

// The native X11 driver, on xcb; DisplayCore does the rest.
//
// - Windows: one of the run's own (X11OwnWindow: sized, placed, full screen, over a monitor or
//   every monitor), mapped and given a moment for the window manager's answer, so that the add-on
//   starts at the size the window will have (a tiling window manager gives it the tile's); or
//   another program's (--window-id, XSCREENSAVER_WINDOW, the root window), whose size, mapping,
//   exposure and end are followed through its events.
// - Presenting: only the changed pieces, converted straight from the window's framebuffer into a
//   shared-memory image (X11Image) and put from there, on a connection of the images' own
//   (X11ImageLink), so that the server's word that it has read one does not wake the loop; a
//   frame waits until the server has read the last one. Nothing goes while the window is
//   unmapped; once it is mapped again or exposed the whole picture goes.
// - Input: a key, a button, the wheel or a pointer move in a window of the run's own, for the
//   core to judge; in another program's window its owner watches the input.
// - The end: the close button (WM_DELETE_WINDOW), the window destroyed by another client, or the
//   server dropping the connection (xdotool windowkill, the server going away) end the run as a
//   close does. Each request's error comes back on the one connection: one about the window is
//   its end, any other is said once and the run goes on.
#pragma once

#include "display/DisplayCore.h"
#include "display/DisplayDriver.h"

#include <memory>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

class X11Connection;
class X11Image;
class X11ImageLink;

class X11Display : public DisplayCore {
public:
    // How long a window manager is given to map and size a new window.
    static constexpr std::chrono::milliseconds kMapLimit { 500 };

    // Its row in the driver table: wherever DISPLAY names an X server (or SAVERHOST_DISPLAY=x11).
    static const DisplayDriver kDriver;

    explicit X11Display(std::unique_ptr<X11Connection> connection);
    ~X11Display() override;

    const char* Name() const override { return kDriver.name; }

private:
    static std::unique_ptr<Display> Create(std::string* error);

    // DisplayCore
    status_t OpenWindow(
        const DisplayRequest& request, OpenedWindow* opened, std::string* error) override;
    void SetIcon(const rgb_color* pixels, int32 side) override;
    status_t ShowWindow(OpenedWindow* opened, std::string* error) override;
    void PollWindow(WindowEvents& events) override;
    void RaiseWindow() override;
    bool WindowVisible() override { return fViewable; }
    bool FrameWanted() override;
    bool PrepareFrame(const Framebuffer& shadow, int32* width, int32* height) override;
    bool ShowFrame(const Frame& frame) override;
    void SendFrame() override;
    void CloseWindow() override;
    // Readable when the server sent something on the events' connection, or on the images' while
    // a frame waits for it (X11ImageLink::WaitFd). No request waits for an answer between
    // PollWindow, which takes everything that came, and the caller's wait, so nothing can lie
    // unseen in xcb's queue meanwhile (but on a resize, when the image is made afresh: the
    // schedule wakes the loop then, as no frame is awaited).
    int ConnectionFd() const override;

    status_t OpenForeign(std::optional<uint64> id, OpenedWindow* opened, std::string* error);
    // The window's depth and visual, for its images.
    status_t TakeVisual(xcb_visualid_t visual, std::string* error);
    // The connection the images go on: the images' own where it could be had.
    X11Connection& ImageConnection();
    std::optional<int32> ForeignMonitor();
    // Maps a window of the run's own and waits, up to kMapLimit, for the map and, under a window
    // manager, its configure.
    void MapAndWait();
    // Takes what the server sent; `events` null while nothing is reported yet.
    void Handle(const xcb_generic_event_t& event, WindowEvents* events);
    void HandleError(const xcb_generic_error_t& error);
    double FindScale();
    int32 FindRate();

    std::unique_ptr<X11Connection> fConnection;
    xcb_window_t fWindow = 0;
    bool fForeign = false;
    bool fHideCursor = false;
    uint8 fDepth = 0;
    const xcb_visualtype_t* fVisual = nullptr;
    // Made and dropped with the window; the image goes first, as its segment is the link's.
    std::unique_ptr<X11ImageLink> fImageLink;
    std::unique_ptr<X11Image> fImage;
    xcb_atom_t fProtocols = 0;
    xcb_atom_t fDeleteWindow = 0;
    xcb_atom_t fActiveWindow = 0;

    // What the server said of the window: its size, whether it can be seen, and what happened
    // that the next PollWindow reports.
    int32 fX = 0;
    int32 fY = 0;
    int32 fWidth = 0;
    int32 fHeight = 0;
    bool fViewable = false;
    bool fMapped = false;
    bool fConfigured = false;
    // Asked to close (the close button), or destroyed by another client.
    bool fClosed = false;
    bool fGone = false;
    bool fExposed = false;
    bool fErrorSaid = false;
    // Input that came before the core could be told (while the window was being shown).
    struct EarlyInput {
        bool key = false;
        bool button = false;
        std::optional<std::pair<int32, int32>> entered;
        std::optional<std::pair<int32, int32>> moved;
    };
    EarlyInput fEarly;
};

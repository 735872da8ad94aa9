// A window that asks the compositor to keep the seat from going idle while it shows, as a video
// player does (zwp_idle_inhibit_manager_v1 on its surface): an xdg-shell window with a buffer of
// one colour, and the inhibitor on it for as long as the object lives.
#pragma once

#include <string>

struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

class InhibitingWindow {
public:
    // `socket`: the compositor's socket, a path.
    explicit InhibitingWindow(const std::string& socket);
    ~InhibitingWindow();
    InhibitingWindow(const InhibitingWindow&) = delete;
    InhibitingWindow& operator=(const InhibitingWindow&) = delete;

    // Empty when the window shows and holds its inhibitor.
    const std::string& Error() const { return fError; }
    // Answers what the compositor sent meanwhile (its pings); false once the connection is gone.
    bool Dispatch();

    struct Handlers;

private:
    wl_display* fDisplay = nullptr;
    wl_registry* fRegistry = nullptr;
    wl_compositor* fCompositor = nullptr;
    wl_shm* fShm = nullptr;
    xdg_wm_base* fWmBase = nullptr;
    zwp_idle_inhibit_manager_v1* fManager = nullptr;
    wl_surface* fSurface = nullptr;
    xdg_surface* fXdgSurface = nullptr;
    xdg_toplevel* fToplevel = nullptr;
    wl_buffer* fBuffer = nullptr;
    zwp_idle_inhibitor_v1* fInhibitor = nullptr;
    bool fConfigured = false;
    std::string fError;
};

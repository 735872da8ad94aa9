// An xdg-shell window: a title and the app id "saverhost", decorations drawn by the compositor
// where it offers xdg-decoration, and sizes from the compositor's configure events (a tiling
// compositor picks them itself). Full screen on an output where there is no layer shell (GNOME,
// weston); a fixed size asks not to be tiled or resized.
#pragma once

#include "display/wayland/SurfaceRole.h"

#include <string>

struct wl_output;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;

class ToplevelRole : public SurfaceRole {
public:
    static constexpr const char* kAppId = "saverhost";

    struct Options {
        std::string title;
        // Full screen on this output (null: the compositor's choice).
        bool fullscreen = false;
        wl_output* output = nullptr;
        // A window the user cannot resize: its minimum and maximum size, in logical pixels.
        int32 fixedWidth = 0;
        int32 fixedHeight = 0;
    };

    // `decorations` may be null. The caller commits the surface to have it configured.
    ToplevelRole(xdg_wm_base* base, zxdg_decoration_manager_v1* decorations, wl_surface* surface,
        const Options& options);
    ~ToplevelRole() override;
    ToplevelRole(const ToplevelRole&) = delete;
    ToplevelRole& operator=(const ToplevelRole&) = delete;

private:
    void SendAck(uint32 serial) override;
    static void HandleSurfaceConfigure(void* data, xdg_surface*, uint32 serial);
    static void HandleToplevelConfigure(
        void* data, xdg_toplevel*, int32 width, int32 height, struct wl_array* states);
    static void HandleClose(void* data, xdg_toplevel*);
    static void HandleBounds(void* data, xdg_toplevel*, int32 width, int32 height);
    static void HandleCapabilities(void* data, xdg_toplevel*, struct wl_array* capabilities);

    xdg_surface* fXdgSurface;
    xdg_toplevel* fToplevel;
    zxdg_toplevel_decoration_v1* fDecoration = nullptr;
    // From the toplevel's configure, taken by the surface's configure that follows it.
    Size fNextSize;
};

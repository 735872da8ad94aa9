/*
 * Gives a wl_surface the xdg-shell toplevel role and feeds its events to SurfaceRole. The
 * constructor sends the window's wishes as requests; the sizes come back later through the
 * listeners, while the connection dispatches events.
 */
#include "display/wayland/ToplevelRole.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// fToplevel is made from fXdgSurface, so the two fields must stay declared in that order.
ToplevelRole::ToplevelRole(xdg_wm_base* base, zxdg_decoration_manager_v1* decorations,
    wl_surface* surface, const Options& options)
    : fXdgSurface(xdg_wm_base_get_xdg_surface(base, surface))
    , fToplevel(xdg_surface_get_toplevel(fXdgSurface))
{
    // Static because libwayland keeps the pointer to the listener, not a copy of it.
    static const xdg_surface_listener surfaceListener = { .configure = HandleSurfaceConfigure };
    xdg_surface_add_listener(fXdgSurface, &surfaceListener, this);
    static const xdg_toplevel_listener toplevelListener = {
        .configure = HandleToplevelConfigure,
        .close = HandleClose,
        .configure_bounds = HandleBounds,
        .wm_capabilities = HandleCapabilities,
    };
    xdg_toplevel_add_listener(fToplevel, &toplevelListener, this);
    xdg_toplevel_set_title(fToplevel, options.title.c_str());
    xdg_toplevel_set_app_id(fToplevel, kAppId);
    // Equal minimum and maximum leave no room to resize; with either side at 0 no limit is sent.
    if (options.fixedWidth > 0 && options.fixedHeight > 0) {
        xdg_toplevel_set_min_size(fToplevel, options.fixedWidth, options.fixedHeight);
        xdg_toplevel_set_max_size(fToplevel, options.fixedWidth, options.fixedHeight);
    }
    if (options.fullscreen)
        xdg_toplevel_set_fullscreen(fToplevel, options.output);
    if (decorations) {
        fDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, fToplevel);
        zxdg_toplevel_decoration_v1_set_mode(
            fDecoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
}

ToplevelRole::~ToplevelRole()
{
    // The order matters: the protocol wants the decoration gone before its toplevel, and the
    // toplevel before its xdg_surface.
    if (fDecoration)
        zxdg_toplevel_decoration_v1_destroy(fDecoration);
    xdg_toplevel_destroy(fToplevel);
    xdg_surface_destroy(fXdgSurface);
}

void ToplevelRole::SendAck(uint32 serial)
{
    xdg_surface_ack_configure(fXdgSurface, serial);
}

void ToplevelRole::HandleSurfaceConfigure(void* data, xdg_surface*, uint32 serial)
{
    auto* self = static_cast<ToplevelRole*>(data);
    // This event ends a configure sequence, so the size stored by the toplevel's event is complete
    // only now.
    self->NoteConfigure(serial, self->fNextSize);
}

void ToplevelRole::HandleToplevelConfigure(
    void* data, xdg_toplevel*, int32 width, int32 height, wl_array*)
{
    static_cast<ToplevelRole*>(data)->fNextSize = Size { width, height };
}

void ToplevelRole::HandleClose(void* data, xdg_toplevel*)
{
    static_cast<ToplevelRole*>(data)->NoteClosed();
}

// Empty, but needed: libwayland aborts when an event arrives whose listener entry is null.
void ToplevelRole::HandleBounds(void*, xdg_toplevel*, int32, int32) { }

void ToplevelRole::HandleCapabilities(void*, xdg_toplevel*, wl_array*) { }

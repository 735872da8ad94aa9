// A surface on the compositor's overlay layer (wlr layer shell): above every window and panel,
// anchored to all four edges of its output so that it covers the whole of it, pushing nothing
// aside (exclusive zone -1, not even panels' reserved space), and taking the keyboard. This is
// how screen savers and lockers cover outputs on sway, Hyprland, river, labwc, Wayfire and KDE.
#pragma once

#include "display/wayland/SurfaceRole.h"

struct wl_output;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

class LayerSurfaceRole : public SurfaceRole {
public:
    // The namespace compositors show (and match rules against) for the layer.
    static constexpr const char* kNamespace = "saverhost";

    // On `output`, or on the one the compositor picks (the focused one) when it is null. The
    // caller commits the surface to have it configured.
    LayerSurfaceRole(zwlr_layer_shell_v1* shell, wl_surface* surface, wl_output* output);
    ~LayerSurfaceRole() override;
    LayerSurfaceRole(const LayerSurfaceRole&) = delete;
    LayerSurfaceRole& operator=(const LayerSurfaceRole&) = delete;

private:
    void SendAck(uint32 serial) override;
    static void HandleConfigure(
        void* data, zwlr_layer_surface_v1*, uint32 serial, uint32 width, uint32 height);
    static void HandleClosed(void* data, zwlr_layer_surface_v1*);

    zwlr_layer_surface_v1* fLayer;
};

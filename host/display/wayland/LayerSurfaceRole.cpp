#include "display/wayland/LayerSurfaceRole.h"

#include "display/wayland/WlrLayerShell.h"

LayerSurfaceRole::LayerSurfaceRole(
    zwlr_layer_shell_v1* shell, wl_surface* surface, wl_output* output)
    : fLayer(zwlr_layer_shell_v1_get_layer_surface(
        shell, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace))
{
    // Static because libwayland keeps the pointer and does not copy the table. The `this` passed
    // with it lets the shared handlers find their object.
    static const zwlr_layer_surface_v1_listener listener = {
        .configure = HandleConfigure,
        .closed = HandleClosed,
    };
    zwlr_layer_surface_v1_add_listener(fLayer, &listener, this);
    zwlr_layer_surface_v1_set_anchor(fLayer,
        ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
            | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // 0 x 0 with all edges anchored: as large as the output.
    zwlr_layer_surface_v1_set_size(fLayer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(fLayer, -1);
    // Exclusive (1) from version 4; before it 1 meant "takes the keyboard" all the same.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        fLayer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
}

LayerSurfaceRole::~LayerSurfaceRole()
{
    zwlr_layer_surface_v1_destroy(fLayer);
}

void LayerSurfaceRole::SendAck(uint32 serial)
{
    zwlr_layer_surface_v1_ack_configure(fLayer, serial);
}

void LayerSurfaceRole::HandleConfigure(
    void* data, zwlr_layer_surface_v1*, uint32 serial, uint32 width, uint32 height)
{
    static_cast<LayerSurfaceRole*>(data)->NoteConfigure(
        serial, Size { int32(width), int32(height) });
}

void LayerSurfaceRole::HandleClosed(void* data, zwlr_layer_surface_v1*)
{
    static_cast<LayerSurfaceRole*>(data)->NoteClosed();
}

#include "VirtualPointer.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <cstring>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

VirtualPointer::VirtualPointer(const std::string& socket)
{
    fDisplay = wl_display_connect(socket.c_str());
    if (!fDisplay) {
        fError = "cannot connect to " + socket;
        return;
    }
    static const wl_registry_listener listener = { HandleGlobal, HandleGlobalRemove };
    fRegistry = wl_display_get_registry(fDisplay);
    wl_registry_add_listener(fRegistry, &listener, this);
    // The registry's announcements are delivered during this round trip, so HandleGlobal() has
    // filled fSeat and fManager before they are used below.
    wl_display_roundtrip(fDisplay);
    if (!fManager) {
        fError = "the compositor offers no virtual pointer";
        return;
    }
    // fSeat may still be null here; the protocol accepts that, as the seat is only a suggestion to
    // the compositor.
    fPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(fManager, fSeat);
    // Creation has no reply of its own, so a refusal shows up only as a failed round trip.
    if (wl_display_roundtrip(fDisplay) < 0)
        fError = "the compositor refused a virtual pointer";
}

VirtualPointer::~VirtualPointer()
{
    if (fPointer)
        zwlr_virtual_pointer_v1_destroy(fPointer);
    if (fManager)
        zwlr_virtual_pointer_manager_v1_destroy(fManager);
    if (fSeat)
        wl_seat_destroy(fSeat);
    if (fRegistry)
        wl_registry_destroy(fRegistry);
    if (fDisplay) {
        // The destroy requests above are only buffered; this round trip delivers them before the
        // connection closes.
        wl_display_roundtrip(fDisplay);
        wl_display_disconnect(fDisplay);
    }
}

void VirtualPointer::HandleGlobal(
    void* data, wl_registry* registry, uint32 name, const char* interface, uint32 version)
{
    auto* self = static_cast<VirtualPointer*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->fSeat)
        self->fSeat
            = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        self->fManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void VirtualPointer::HandleGlobalRemove(void*, wl_registry*, uint32) { }

bool VirtualPointer::Send()
{
    zwlr_virtual_pointer_v1_frame(fPointer);
    return wl_display_roundtrip(fDisplay) >= 0;
}

bool VirtualPointer::MoveTo(uint32 x, uint32 y, uint32 width, uint32 height)
{
    if (!fPointer)
        return false;
    // The position is a fraction of the given size: x = 480 with width 1920 lands a quarter of the
    // way across. fTime grows by 10 ms per event, so timestamps keep rising.
    zwlr_virtual_pointer_v1_motion_absolute(fPointer, fTime += 10, x, y, width, height);
    return Send();
}

bool VirtualPointer::MoveBy(double dx, double dy)
{
    if (!fPointer)
        return false;
    zwlr_virtual_pointer_v1_motion(
        fPointer, fTime += 10, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    return Send();
}

bool VirtualPointer::Click()
{
    if (!fPointer)
        return false;
    zwlr_virtual_pointer_v1_button(
        fPointer, fTime += 10, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    if (!Send())
        return false;
    zwlr_virtual_pointer_v1_button(
        fPointer, fTime += 10, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    return Send();
}

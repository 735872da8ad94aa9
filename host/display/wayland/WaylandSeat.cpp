/*
 * Turns the events of a seat's keyboard and pointer into a few calls on a sink: a key, a button,
 * the pointer entering or moving. The devices are made and released as the seat's capabilities
 * change, and the handlers run while the connection dispatches events. With no sink set, input is
 * dropped. Handlers with nothing to pass on are still listed, as libwayland aborts on an event
 * whose listener entry is null.
 */
#include "display/wayland/WaylandSeat.h"

#include <unistd.h>
#include <wayland-client.h>

namespace {

// wl_keyboard.release and wl_pointer.release are version 3 on.
constexpr uint32 kReleaseVersion = 3;

} // namespace

// The version is read from the seat itself, and keyboard and pointer inherit it; it decides below
// which release requests may be sent.
WaylandSeat::WaylandSeat(wl_seat* seat)
    : fSeat(seat)
    , fVersion(wl_seat_get_version(seat))
{
    static const wl_seat_listener listener = {
        .capabilities = HandleCapabilities,
        .name = HandleName,
    };
    wl_seat_add_listener(fSeat, &listener, this);
}

// The devices came from the seat and go before it. wl_seat.release exists from version 5 on, later
// than the devices' own; sending it to an older seat would be a protocol error.
WaylandSeat::~WaylandSeat()
{
    ReleaseKeyboard();
    ReleasePointer();
    if (fVersion >= 5)
        wl_seat_release(fSeat);
    else
        wl_seat_destroy(fSeat);
}

void WaylandSeat::ReleaseKeyboard()
{
    if (!fKeyboard)
        return;
    if (fVersion >= kReleaseVersion)
        wl_keyboard_release(fKeyboard);
    else
        wl_keyboard_destroy(fKeyboard);
    // Null lets HandleCapabilities make a new keyboard if the capability comes back, and makes a
    // second release harmless.
    fKeyboard = nullptr;
}

void WaylandSeat::ReleasePointer()
{
    if (!fPointer)
        return;
    if (fVersion >= kReleaseVersion)
        wl_pointer_release(fPointer);
    else
        wl_pointer_destroy(fPointer);
    fPointer = nullptr;
}

// Each event carries the full set of capabilities, not a change. If a mouse joins a keyboard, both
// bits are set: the keyboard is already there and is kept, and the pointer is made. A cleared bit
// releases its device.
void WaylandSeat::HandleCapabilities(void* data, wl_seat* seat, uint32 capabilities)
{
    auto* self = static_cast<WaylandSeat*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !self->fKeyboard) {
        static const wl_keyboard_listener listener = {
            .keymap = HandleKeymap,
            .enter = HandleKeyboardEnter,
            .leave = HandleKeyboardLeave,
            .key = HandleKey,
            .modifiers = HandleModifiers,
            .repeat_info = HandleRepeatInfo,
        };
        self->fKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->fKeyboard, &listener, self);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
        self->ReleaseKeyboard();
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !self->fPointer) {
        static const wl_pointer_listener listener = {
            .enter = HandlePointerEnter,
            .leave = HandlePointerLeave,
            .motion = HandleMotion,
            .button = HandleButton,
            .axis = HandleAxis,
            .frame = HandleFrame,
            .axis_source = HandleAxisSource,
            .axis_stop = HandleAxisStop,
            .axis_discrete = HandleAxisDiscrete,
            .axis_value120 = nullptr, // version 8; the seat is bound at a lower one
        };
        self->fPointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->fPointer, &listener, self);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER)) {
        self->ReleasePointer();
    }
}

void WaylandSeat::HandleName(void*, wl_seat*, const char*) { }

// The descriptor is ours once the event arrives, so it has to be closed even though the keymap
// goes unread; otherwise one would leak with each keymap.
void WaylandSeat::HandleKeymap(void*, wl_keyboard*, uint32, int32 fd, uint32)
{
    // Which key it was does not matter: any key ends a saver.
    close(fd);
}

void WaylandSeat::HandleKeyboardEnter(void*, wl_keyboard*, uint32, wl_surface*, wl_array*)
{
    // The keys held down as the focus comes are not new presses (the one that started the saver,
    // say).
}

// No focus is recorded on entry, so there is nothing to undo.
void WaylandSeat::HandleKeyboardLeave(void*, wl_keyboard*, uint32, wl_surface*) { }

// Letting a key go is ignored, so the release of a key that was down before the focus came does
// not count.
void WaylandSeat::HandleKey(void* data, wl_keyboard*, uint32, uint32, uint32, uint32 state)
{
    auto* self = static_cast<WaylandSeat*>(data);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED && self->fSink)
        self->fSink->KeyPressed();
}

void WaylandSeat::HandleModifiers(void*, wl_keyboard*, uint32, uint32, uint32, uint32, uint32) { }

void WaylandSeat::HandleRepeatInfo(void*, wl_keyboard*, int32, int32) { }

// Coordinates come in 1/256ths of a logical pixel, relative to the surface: 2688 is 10.5. The
// surface is passed along so that the sink can tell whether it is its own.
void WaylandSeat::HandlePointerEnter(
    void* data, wl_pointer*, uint32 serial, wl_surface* surface, int32 x, int32 y)
{
    auto* self = static_cast<WaylandSeat*>(data);
    if (self->fSink)
        self->fSink->PointerEntered(surface, serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void WaylandSeat::HandlePointerLeave(void*, wl_pointer*, uint32, wl_surface*) { }

// The position is that within the surface last entered, which the event does not name.
void WaylandSeat::HandleMotion(void* data, wl_pointer*, uint32, int32 x, int32 y)
{
    auto* self = static_cast<WaylandSeat*>(data);
    if (self->fSink)
        self->fSink->PointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void WaylandSeat::HandleButton(void* data, wl_pointer*, uint32, uint32, uint32, uint32 state)
{
    auto* self = static_cast<WaylandSeat*>(data);
    // Only the press is passed on, so a click counts once.
    if (state == WL_POINTER_BUTTON_STATE_PRESSED && self->fSink)
        self->fSink->ButtonPressed();
}

// Direction and distance are ignored, and both axes count alike. One turn may bring several events
// and so several calls.
void WaylandSeat::HandleAxis(void* data, wl_pointer*, uint32, uint32, int32)
{
    // A turned wheel counts as a button, as on X11.
    auto* self = static_cast<WaylandSeat*>(data);
    if (self->fSink)
        self->fSink->ButtonPressed();
}

// Frames group events that belong together; here each is passed on as it comes, so the grouping is
// not needed.
void WaylandSeat::HandleFrame(void*, wl_pointer*) { }

void WaylandSeat::HandleAxisSource(void*, wl_pointer*, uint32) { }

void WaylandSeat::HandleAxisStop(void*, wl_pointer*, uint32, uint32) { }

void WaylandSeat::HandleAxisDiscrete(void*, wl_pointer*, uint32, int32) { }

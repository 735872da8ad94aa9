// The seat's keyboard and pointer, as far as a screen saver cares: a key or button went down, the
// pointer came in or moved. Keyboards and pointers come and go with the seat's capabilities (a
// virtual keyboard, a mouse plugged in); what they report goes to one sink.
#pragma once

#include "support/Types.h"

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;

class WaylandInputSink {
public:
    virtual ~WaylandInputSink() = default;
    virtual void KeyPressed() = 0;
    virtual void ButtonPressed() = 0;
    // Surface-local logical coordinates. `serial` is what wl_pointer.set_cursor wants.
    virtual void PointerEntered(wl_surface* surface, uint32 serial, double x, double y) = 0;
    virtual void PointerMoved(double x, double y) = 0;
};

class WaylandSeat {
public:
    // Takes the bound wl_seat over.
    explicit WaylandSeat(wl_seat* seat);
    ~WaylandSeat();
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    // Null drops what comes.
    void SetSink(WaylandInputSink* sink) { fSink = sink; }
    // The pointer, for its cursor; null while the seat has none.
    wl_pointer* Pointer() const { return fPointer; }

private:
    static void HandleCapabilities(void* data, wl_seat*, uint32 capabilities);
    static void HandleName(void* data, wl_seat*, const char* name);
    static void HandleKeymap(void* data, wl_keyboard*, uint32 format, int32 fd, uint32 size);
    static void HandleKeyboardEnter(void*, wl_keyboard*, uint32, wl_surface*, struct wl_array*);
    static void HandleKeyboardLeave(void*, wl_keyboard*, uint32, wl_surface*);
    static void HandleKey(
        void* data, wl_keyboard*, uint32 serial, uint32 time, uint32 key, uint32 state);
    static void HandleModifiers(void*, wl_keyboard*, uint32, uint32, uint32, uint32, uint32);
    static void HandleRepeatInfo(void*, wl_keyboard*, int32, int32);
    static void HandlePointerEnter(
        void* data, wl_pointer*, uint32 serial, wl_surface* surface, int32 x, int32 y);
    static void HandlePointerLeave(void*, wl_pointer*, uint32, wl_surface*);
    static void HandleMotion(void* data, wl_pointer*, uint32 time, int32 x, int32 y);
    static void HandleButton(
        void* data, wl_pointer*, uint32 serial, uint32 time, uint32 button, uint32 state);
    static void HandleAxis(void* data, wl_pointer*, uint32 time, uint32 axis, int32 value);
    static void HandleFrame(void*, wl_pointer*);
    static void HandleAxisSource(void*, wl_pointer*, uint32);
    static void HandleAxisStop(void*, wl_pointer*, uint32, uint32);
    static void HandleAxisDiscrete(void*, wl_pointer*, uint32, int32);

    void ReleaseKeyboard();
    void ReleasePointer();

    wl_seat* fSeat;
    uint32 fVersion;
    wl_keyboard* fKeyboard = nullptr;
    wl_pointer* fPointer = nullptr;
    WaylandInputSink* fSink = nullptr;
};

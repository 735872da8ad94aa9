// A pointer for tests on a compositor with no input devices: wlroots' virtual pointer (sway
// offers zwlr_virtual_pointer_manager_v1). Its moves and clicks reach the client under the cursor
// as a mouse's would; while it exists the seat has a pointer.
#pragma once

#include "support/Types.h"

#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

class VirtualPointer {
public:
    // `socket`: the compositor's socket, a path.
    explicit VirtualPointer(const std::string& socket);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Empty when it is ready.
    const std::string& Error() const { return fError; }

    // To (x, y) of the whole layout, which is `width` x `height`.
    bool MoveTo(uint32 x, uint32 y, uint32 width, uint32 height);
    bool MoveBy(double dx, double dy);
    // The left button, down and up.
    bool Click();

private:
    static void HandleGlobal(
        void* data, wl_registry*, uint32 name, const char* interface, uint32 version);
    static void HandleGlobalRemove(void*, wl_registry*, uint32);
    // Ends the pointer's frame and waits until the compositor has it.
    bool Send();

    wl_display* fDisplay = nullptr;
    wl_registry* fRegistry = nullptr;
    wl_seat* fSeat = nullptr;
    zwlr_virtual_pointer_manager_v1* fManager = nullptr;
    zwlr_virtual_pointer_v1* fPointer = nullptr;
    uint32 fTime = 0;
    std::string fError;
};

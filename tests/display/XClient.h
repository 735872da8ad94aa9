// The test's own connection to the X server: makes windows for saverhost to draw into, resizes
// and destroys them, and asks other clients' windows to close as a window manager would.
#pragma once

#include "support/Types.h"

#include <string>
#include <vector>

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool IsOpen() const { return fDisplay != nullptr; }

    // A mapped, black top-level window; 0 on failure.
    uint64 CreateWindow(int32 width, int32 height);
    void ResizeWindow(uint64 window, int32 width, int32 height);
    void DestroyWindow(uint64 window);
    // WM_DELETE_WINDOW, as a window manager sends when the user closes a window.
    void RequestClose(uint64 window);
    // A window's property of 32-bit items (such as _NET_WM_ICON); empty when it has none.
    std::vector<uint32> Property32(uint64 window, const char* name);

private:
    void* fDisplay = nullptr;
};

// The test's own connection to the X server: makes windows for saverhost to draw into (and others
// to cover them), resizes and destroys them, reads their pixels, and asks other clients' windows
// to close as a window manager would.
#pragma once

#include "interface/GraphicsDefs.h"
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

    // A mapped top-level window at (x, y), filled with `background` (0xRRGGBB) whenever the
    // server exposes it; 0 on failure.
    uint64 CreateWindow(int32 width, int32 height, int32 x = 0, int32 y = 0, uint32 background = 0);
    // The default screen's root window.
    uint64 Root();
    void ResizeWindow(uint64 window, int32 width, int32 height);
    void DestroyWindow(uint64 window);
    // The window's pixels as the screen has them now (no backing store: what covers it shows);
    // false when the window cannot be read.
    bool ReadPixels(uint64 window, std::vector<rgb_color>* pixels, int32* width, int32* height);
    // WM_DELETE_WINDOW, as a window manager sends when the user closes a window.
    void RequestClose(uint64 window);
    // A window's property of 32-bit items (such as _NET_WM_ICON); empty when it has none.
    std::vector<uint32> Property32(uint64 window, const char* name);

    // Acts as a window manager that answers nothing: the root window's children's map requests
    // come here instead of being carried out. False when another client manages the screen.
    bool RedirectMaps();
    // The window of the next map request, waiting up to `timeoutMs` for it; 0 when none came.
    uint64 NextMapRequest(int32 timeoutMs);
    void MapWindow(uint64 window);
    void UnmapWindow(uint64 window);

private:
    void* fDisplay = nullptr;
};

// How frames reach an SDL window: through the window's surface (SdlSurfacePresenter, the default:
// on X11 a shared-memory image put of each changed band, which costs saverhost and an X server
// without a GPU far less than a renderer drawing whole frames), or through a renderer and a
// streaming texture (SdlRendererPresenter: when the window has no surface, or
// SAVERHOST_PRESENT=renderer, for comparing). Either sends only the pieces it is handed.
#pragma once

#include "display/FramePiece.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

class SdlPresenter {
public:
    // The presenter for `window`; a foreign window gets the software renderer when it has no
    // surface, since it has whatever visual its owner chose. Null with `error` set when neither
    // can draw in it.
    static std::unique_ptr<SdlPresenter> Create(
        SDL_Window* window, bool foreign, std::string* error);

    virtual ~SdlPresenter() = default;

    // The drawable's size in pixels (on a HiDPI display larger than the window's size); false
    // when it cannot be had or is empty.
    virtual bool DrawableSize(int32* width, int32* height) = 0;
    // Showing a frame waits for the display's refresh.
    virtual bool PacedByDisplay() const { return false; }
    // Readies a frame of width x height: *shownWidth x *shownHeight receive the size the window
    // can show now, and *lost whether what it held is gone. False when nothing can be shown.
    virtual bool Prepare(
        int32 width, int32 height, int32* shownWidth, int32* shownHeight, bool* lost)
        = 0;
    virtual bool Show(const std::vector<FramePiece>& pieces) = 0;
    // The X server dropped the connection and took everything with it: the destructor must not
    // ask it to free anything.
    virtual void Abandon() = 0;
};

// Frames through the window's own surface: each piece is converted into the surface's format and
// only those rectangles are sent (SDL_UpdateWindowSurfaceRects).
#pragma once

#include "display/sdl/SdlPresenter.h"

struct SDL_Surface;

class SdlSurfacePresenter : public SdlPresenter {
public:
    // Null when the window has no surface of its own.
    static std::unique_ptr<SdlPresenter> Create(SDL_Window* window);

    explicit SdlSurfacePresenter(SDL_Window* window);

    bool DrawableSize(int32* width, int32* height) override;
    bool Prepare(
        int32 width, int32 height, int32* shownWidth, int32* shownHeight, bool* lost) override;
    bool Show(const std::vector<FramePiece>& pieces) override;
    // The surface belongs to the window.
    void Abandon() override { }

private:
    SDL_Window* fWindow;
    // Asked for every frame: SDL makes it afresh when the window's size changed.
    SDL_Surface* fSurface = nullptr;
};

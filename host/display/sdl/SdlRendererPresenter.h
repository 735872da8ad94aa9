// Frames through an SDL renderer: the pieces go into a streaming texture of the picture's size,
// which is then drawn over the whole window and presented, only in frames that have pieces.
#pragma once

#include "display/sdl/SdlPresenter.h"

struct SDL_Renderer;
struct SDL_Texture;

class SdlRendererPresenter : public SdlPresenter {
public:
    // An accelerated renderer with vsync, else the software one; only the software one when
    // `software` (a foreign window, whatever visual its owner chose). Null with `error` set.
    static std::unique_ptr<SdlPresenter> Create(
        SDL_Window* window, bool software, std::string* error);

    SdlRendererPresenter(SDL_Renderer* renderer, bool vsync);
    ~SdlRendererPresenter() override;
    SdlRendererPresenter(const SdlRendererPresenter&) = delete;
    SdlRendererPresenter& operator=(const SdlRendererPresenter&) = delete;

    bool DrawableSize(int32* width, int32* height) override;
    bool PacedByDisplay() const override { return fVsync; }
    bool Prepare(
        int32 width, int32 height, int32* shownWidth, int32* shownHeight, bool* lost) override;
    bool Show(const std::vector<FramePiece>& pieces) override;
    void Abandon() override;

private:
    SDL_Renderer* fRenderer;
    bool fVsync;
    SDL_Texture* fTexture = nullptr;
    int32 fTextureWidth = 0;
    int32 fTextureHeight = 0;
};

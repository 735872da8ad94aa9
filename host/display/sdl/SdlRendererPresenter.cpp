/*
 * Draws frames through an SDL renderer and one streaming texture that keeps the picture from frame
 * to frame. Create chooses the renderer and records whether it waits for vsync. Prepare must
 * succeed before Show, since it makes the texture that Show writes to and replaces it when the
 * picture's size changes.
 */
#include "display/sdl/SdlRendererPresenter.h"

#include <SDL.h>

std::unique_ptr<SdlPresenter> SdlRendererPresenter::Create(
    SDL_Window* window, bool software, std::string* error)
{
    SDL_Renderer* renderer = nullptr;
    if (!software)
        renderer
            = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    else
        // Or SDL backs the window's surface with OpenGL after all, and Mesa's software GL clears
        // hundreds of megabytes a frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        if (error)
            *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info;
    // Read back from the renderer that was made, since the software fallback is not asked for
    // vsync.
    const bool vsync
        = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    return std::make_unique<SdlRendererPresenter>(renderer, vsync);
}

SdlRendererPresenter::SdlRendererPresenter(SDL_Renderer* renderer, bool vsync)
    : fRenderer(renderer)
    , fVsync(vsync)
{ }

SdlRendererPresenter::~SdlRendererPresenter()
{
    // The texture goes first: destroying a renderer frees its textures too, and fTexture would
    // then dangle.
    if (fTexture)
        SDL_DestroyTexture(fTexture);
    if (fRenderer)
        SDL_DestroyRenderer(fRenderer);
}

void SdlRendererPresenter::Abandon()
{
    // With both pointers null the destructor makes no SDL calls.
    fTexture = nullptr;
    fRenderer = nullptr;
}

bool SdlRendererPresenter::DrawableSize(int32* width, int32* height)
{
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(fRenderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

bool SdlRendererPresenter::Prepare(
    int32 width, int32 height, int32* shownWidth, int32* shownHeight, bool* lost)
{
    *shownWidth = width;
    *shownHeight = height;
    // At the same size the texture and its contents stay, and *lost is left as the caller set it.
    // A new texture holds nothing of the picture, so *lost becomes true below.
    if (fTexture && fTextureWidth == width && fTextureHeight == height)
        return true;
    if (fTexture)
        SDL_DestroyTexture(fTexture);
    // rgb_color is red, green, blue, alpha in memory: RGBA32 whatever the byte order. The add-on
    // paints alpha 0 where it means opaque black, so alpha must be ignored: no blending.
    fTexture = SDL_CreateTexture(
        fRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!fTexture) {
        fTextureWidth = fTextureHeight = 0;
        return false;
    }
    SDL_SetTextureBlendMode(fTexture, SDL_BLENDMODE_NONE);
    fTextureWidth = width;
    fTextureHeight = height;
    *lost = true;
    return true;
}

bool SdlRendererPresenter::Show(const std::vector<FramePiece>& pieces)
{
    for (const FramePiece& piece : pieces) {
        const SDL_Rect area { piece.rect.x0, piece.rect.y0, piece.rect.Width(),
            piece.rect.Height() };
        // The piece's pitch counts pixels and SDL wants bytes: with 4-byte pixels, 800 becomes
        // 3200.
        SDL_UpdateTexture(fTexture, &area, piece.pixels, piece.pitch * int(sizeof(rgb_color)));
    }
    // The whole texture is drawn even for one small piece, because the back buffer's contents
    // cannot be relied on after a present. Null rectangles stretch it over the whole output.
    SDL_RenderCopy(fRenderer, fTexture, nullptr, nullptr);
    SDL_RenderPresent(fRenderer);
    return true;
}

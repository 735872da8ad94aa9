/*
 * Converts pieces of the picture straight into the window's surface and sends those rectangles to
 * the screen. Prepare must succeed before Show, as it fetches the surface that Show writes to. The
 * size Prepare reports is the limit for the pieces: Show does not clip them, and one reaching
 * outside would write past the pixels.
 */
#include "display/sdl/SdlSurfacePresenter.h"

#include <SDL.h>

std::unique_ptr<SdlPresenter> SdlSurfacePresenter::Create(SDL_Window* window)
{
    // The video driver's own framebuffer (X11: a shared-memory image), not a texture that SDL
    // would draw through a renderer of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // This call only tests that a surface can be had; Prepare fetches it again for use.
    if (SDL_GetWindowSurface(window) == nullptr)
        return nullptr;
    return std::make_unique<SdlSurfacePresenter>(window);
}

SdlSurfacePresenter::SdlSurfacePresenter(SDL_Window* window)
    : fWindow(window)
{ }

bool SdlSurfacePresenter::DrawableSize(int32* width, int32* height)
{
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(fWindow, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

bool SdlSurfacePresenter::Prepare(int32, int32, int32* shownWidth, int32* shownHeight, bool*)
{
    fSurface = SDL_GetWindowSurface(fWindow);
    if (fSurface == nullptr)
        return false;
    *shownWidth = fSurface->w;
    *shownHeight = fSurface->h;
    return true;
}

bool SdlSurfacePresenter::Show(const std::vector<FramePiece>& pieces)
{
    std::vector<SDL_Rect> rects;
    rects.reserve(pieces.size());
    for (const FramePiece& piece : pieces) {
        const PixelRect& rect = piece.rect;
        // The surface's pitch is in bytes and may include padding, so rows are stepped by it and
        // not by the width. With pitch 3200 and 4-byte pixels, corner 10,2 lies at 2 * 3200 + 10 *
        // 4 = 6440.
        uint8* target = static_cast<uint8*>(fSurface->pixels) + size_t(rect.y0) * fSurface->pitch
            + size_t(rect.x0) * fSurface->format->BytesPerPixel;
        SDL_ConvertPixels(rect.Width(), rect.Height(), SDL_PIXELFORMAT_RGBA32, piece.pixels,
            piece.pitch * int(sizeof(rgb_color)), fSurface->format->format, target,
            fSurface->pitch);
        rects.push_back(SDL_Rect { rect.x0, rect.y0, rect.Width(), rect.Height() });
    }
    SDL_UpdateWindowSurfaceRects(fWindow, rects.data(), int(rects.size()));
    return true;
}

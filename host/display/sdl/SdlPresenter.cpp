/*
 * Tries the window's surface first unless SAVERHOST_PRESENT is exactly "renderer", then falls back
 * to a renderer, whose failure is the one reported in `error`.
 */
#include "display/sdl/SdlPresenter.h"

#include "display/sdl/SdlRendererPresenter.h"
#include "display/sdl/SdlSurfacePresenter.h"

#include <cstdlib>
#include <cstring>

std::unique_ptr<SdlPresenter> SdlPresenter::Create(
    SDL_Window* window, bool foreign, std::string* error)
{
    const char* wanted = std::getenv("SAVERHOST_PRESENT");
    if (wanted == nullptr || std::strcmp(wanted, "renderer") != 0) {
        if (std::unique_ptr<SdlPresenter> surface = SdlSurfacePresenter::Create(window))
            return surface;
    }
    return SdlRendererPresenter::Create(window, foreign, error);
}

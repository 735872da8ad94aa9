/*
 * Fills the list from X11 if it can, else from SDL's displays, starting SDL's video just for the
 * query if it was down.
 */
#include "display/sdl/SdlMonitorList.h"

#include "display/DisplayEnvironment.h"
#include "display/sdl/SdlVideo.h"
#include "display/x11/X11MonitorList.h"

#include <SDL.h>

status_t SdlMonitorList::List(std::vector<MonitorGeometry>* monitors, std::string* error)
{
    if (X11MonitorList::List(monitors))
        return B_OK;
    // FromSdl appends and judges success by the list not being empty, so nothing from the X11
    // attempt may remain.
    monitors->clear();
    return FromSdl(monitors, error) ? B_OK : B_ERROR;
}

bool SdlMonitorList::FromSdl(std::vector<MonitorGeometry>* monitors, std::string* error)
{
    const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasUp) {
        std::string reason = DisplayEnvironment::kNoDisplay;
        if (!SdlVideo::Named() || !SdlVideo::Init(&reason)) {
            if (error)
                *error = reason;
            return false;
        }
    }
    int count = SDL_GetNumVideoDisplays();
    // A negative count, SDL's error, skips the loop and ends as an empty list. Displays without
    // usable bounds are left out and later ones move up: if display 0 fails, display 1 becomes
    // entry 0.
    for (int i = 0; i < count; i++) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
            continue;
        const char* name = SDL_GetDisplayName(i);
        monitors->push_back({ name ? name : "", bounds.x, bounds.y, bounds.w, bounds.h });
    }
    // Nothing else of SDL was up either (saverhost uses only its video).
    if (!wasUp)
        SDL_Quit();
    if (monitors->empty() && error)
        *error = "the display has no monitors";
    return !monitors->empty();
}

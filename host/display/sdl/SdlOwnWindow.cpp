#include "display/sdl/SdlOwnWindow.h"

#include "display/sdl/SdlMonitorList.h"

#include <SDL.h>
#include <optional>
#include <vector>

namespace {

struct Placement {
    // A marker that tells SDL to centre the window on display 0, not a real coordinate.
    int x = int(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    int y = int(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    int width = SdlOwnWindow::kDefaultWidth;
    int height = SdlOwnWindow::kDefaultHeight;
    uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
};

// Monitor `number`, or the one called `name` (RandR's monitor names).
status_t cover_monitor(
    std::optional<int32> number, const std::string& name, Placement* place, std::string* error)
{
    std::vector<MonitorGeometry> monitors;
    std::string reason;
    if (SdlMonitorList::List(&monitors, &reason) != B_OK) {
        *error = "cannot find the monitors: " + reason;
        return B_ERROR;
    }
    size_t index = number ? size_t(*number) : monitors.size();
    for (size_t i = 0; i < monitors.size() && !number; i++) {
        if (monitors[i].name == name)
            index = i;
    }
    if (index >= monitors.size()) {
        *error = "there is no monitor " + (number ? std::to_string(*number) : name)
            + " (the display has " + std::to_string(monitors.size()) + ", counted from 0)";
        return B_BAD_VALUE;
    }
    const MonitorGeometry& monitor = monitors[index];
    place->x = monitor.x, place->y = monitor.y;
    place->width = monitor.width, place->height = monitor.height;
    place->flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    return B_OK;
}

// Takes the box around all displays: 1920x1080 at 0,0 and 1280x1024 at 1920,0 give 3200x1080 at
// 0,0, including the strip that neither display shows.
status_t span_displays(Placement* place, std::string* error)
{
    int count = SDL_GetNumVideoDisplays();
    SDL_Rect all { 0, 0, 0, 0 };
    for (int i = 0; i < count; i++) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        // The first usable bounds are taken as they are and later ones widen them, so the origin
        // is not drawn into the box unless a display covers it.
        if (all.w == 0 || all.h == 0)
            all = bounds;
        else
            SDL_UnionRect(&all, &bounds, &all);
    }
    if (all.w <= 0 || all.h <= 0) {
        *error = std::string("cannot find the displays' bounds: ") + SDL_GetError();
        return B_ERROR;
    }
    place->x = all.x, place->y = all.y, place->width = all.w, place->height = all.h;
    place->flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    return B_OK;
}

// -geometry's +X+Y or -X-Y on the primary display: a minus offset is from its right (bottom) edge
// to the window's.
void place_at(const WindowOffset& offset, Placement* place)
{
    SDL_Rect screen { 0, 0, 0, 0 };
    SDL_GetDisplayBounds(0, &screen);
    // With a screen 1920 wide at x 0 and a window 800 wide, an offset of 10 from the right gives
    // 1920 - 10 - 800 = 1110.
    place->x
        = offset.fromRight ? screen.x + screen.w - offset.x - place->width : screen.x + offset.x;
    place->y
        = offset.fromBottom ? screen.y + screen.h - offset.y - place->height : screen.y + offset.y;
}

} // namespace

SDL_Window* SdlOwnWindow::Create(
    const DisplayRequest& request, status_t* status, std::string* error)
{
    Placement place;
    // Set before the branches, because place_at subtracts this size for right and bottom offsets.
    // Covering a monitor or spanning replaces it.
    if (request.sizeGiven)
        place.width = request.width, place.height = request.height;
    std::string reason;
    *status = B_OK;
    if (request.monitor || !request.monitorName.empty()) {
        *status = cover_monitor(request.monitor, request.monitorName, &place, &reason);
    } else if (request.span) {
        *status = span_displays(&place, &reason);
    } else if (request.fullscreen) {
        // The desktop's own resolution: no mode change.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            place.width = desktop.w, place.height = desktop.h;
        place.flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (request.resizable) {
        place.flags |= SDL_WINDOW_RESIZABLE;
        if (request.offset)
            place_at(*request.offset, &place);
    }
    if (*status != B_OK) {
        if (error)
            *error = reason;
        return nullptr;
    }

    const char* title = request.title.empty() ? "saverhost" : request.title.c_str();
    SDL_Window* window
        = SDL_CreateWindow(title, place.x, place.y, place.width, place.height, place.flags);
    if (!window) {
        if (error)
            *error = std::string("cannot open a window: ") + SDL_GetError();
        *status = B_ERROR;
        return nullptr;
    }
    if (request.span || request.monitor || !request.monitorName.empty() || request.offset)
        SDL_SetWindowPosition(window, place.x, place.y);
    return window;
}

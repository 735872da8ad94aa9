/*
 * Empties SDL's event queue on each call and turns what it finds into WindowEvents reports, which
 * add up there. Window events count only for the given id, while key, button and pointer events
 * are taken whichever window they name. Window-system messages go to the guard instead.
 */
#include "display/sdl/SdlEvents.h"

#include "display/WindowEvents.h"
#include "display/x11/X11ErrorGuard.h"

#include <SDL.h>

namespace {

void window_event(const SDL_WindowEvent& event, WindowEvents& events)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        events.Closed();
        break;
    // A resting pointer gets new window coordinates when the window moves, and one that enters may
    // be far from its old origin; without a fresh origin either could pass for motion.
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_ENTER:
        events.PointerRebase();
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_EXPOSED:
        events.PictureLost();
        break;
    default:
        break;
    }
}

} // namespace

void SdlEvents::Pump(uint32 windowId, X11ErrorGuard* guard, WindowEvents& events)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            events.Closed();
            break;
        case SDL_SYSWMEVENT:
            // SdlDisplay makes a guard only for a window of its own, so a foreign window comes
            // with none.
            if (guard)
                guard->See(event);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == windowId)
                window_event(event.window, events);
            break;
        case SDL_KEYDOWN:
            events.KeyPressed();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
            events.ButtonPressed();
            break;
        case SDL_MOUSEMOTION:
            events.PointerAt(event.motion.x, event.motion.y);
            break;
        default:
            break;
        }
    }
}

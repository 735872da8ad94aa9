/*
 * Asks SDL for the window's own X connection and copies the resource text Xlib holds for it; a
 * step that fails gives an empty string, so callers cannot tell the causes apart.
 */
#include "display/x11/X11Resources.h"

#include "display/x11/X11Library.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

std::string X11Resources::Of(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11
        || !info.info.x11.display)
        return {};
    // Read by Xlib when the connection opened.
    auto* resources = X11Library::X11<char*(Display*)>("XResourceManagerString");
    const char* text = resources ? resources(info.info.x11.display) : nullptr;
    return text ? std::string(text) : std::string();
}

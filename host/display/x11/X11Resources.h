// The X resource database (the RESOURCE_MANAGER text that xrdb sets) of the connection an SDL
// window was made on: where desktops put Xft.dpi.
#pragma once

#include <string>

struct SDL_Window;

class X11Resources {
public:
    // Empty when the window is not on X11 or the server has no resources.
    static std::string Of(SDL_Window* window);
};

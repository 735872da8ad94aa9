#include "display/sdl/SdlVideo.h"

#include "display/DisplayEnvironment.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

bool SdlVideo::Named()
{
    return DisplayEnvironment::IsSet("DISPLAY") || DisplayEnvironment::IsSet("WAYLAND_DISPLAY")
        || DisplayEnvironment::IsSet("SDL_VIDEODRIVER");
}

bool SdlVideo::Init(std::string* error)
{
    const bool userChose = DisplayEnvironment::IsSet("SDL_VIDEODRIVER");
    // SAVERHOST_DISPLAY=x11 keeps SDL off the compositor too.
    const bool forcedX11 = DisplayEnvironment::ForcedKind() == DisplayEnvironment::Forced::x11;
    const bool x11 = DisplayEnvironment::IsSet("DISPLAY") || forcedX11;
    const bool wayland = DisplayEnvironment::IsSet("WAYLAND_DISPLAY") && !forcedX11;
    if (!userChose)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
    // saverhost watches its own signals; and a screen saver must not stop the system's screen
    // saver or locker from starting.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = userChose ? "cannot open a display with SDL_VIDEODRIVER="
                + std::string(std::getenv("SDL_VIDEODRIVER")) + ": " + SDL_GetError()
                           : "cannot open display " + DisplayEnvironment::DisplayName();
        return false;
    }
    // SDL may settle for a driver that shows nothing, or one for a console: not the display the
    // environment names.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (userChose
        || (driver != nullptr
            && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)))
        return true;
    *error = "cannot open display " + DisplayEnvironment::DisplayName() + " (only SDL's "
        + (driver ? driver : "unknown") + " driver is available)";
    SDL_Quit();
    return false;
}

bool SdlVideo::OnX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

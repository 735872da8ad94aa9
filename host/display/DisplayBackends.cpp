#include "display/DisplayBackends.h"

#include "display/headless/HeadlessDisplay.h"

#include <cstdlib>
#include <cstring>

#if SAVERHOST_HAVE_SDL
#include <SDL.h>
#endif

namespace {

bool set_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The display's name as the user set it: DISPLAY, else WAYLAND_DISPLAY.
std::string display_name()
{
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY" }) {
        if (set_in_environment(name))
            return std::getenv(name);
    }
    return "(none)";
}

void set(std::string* text, const std::string& value)
{
    if (text)
        *text = value;
}

} // namespace

std::unique_ptr<Display> create_headless_display()
{
    return std::make_unique<HeadlessDisplay>();
}

std::unique_ptr<Display> create_display(
    bool headless, bool needScreen, std::string* why, std::string* error)
{
    set(why, "");
    set(error, "");
    if (headless)
        return create_headless_display();

    // A driver the user named is taken as it is. Otherwise, with neither variable set there is
    // no screen to reach, and SDL's probing would only print complaints of its own.
    bool userChose = set_in_environment("SDL_VIDEODRIVER");
    if (!userChose && !set_in_environment("DISPLAY") && !set_in_environment("WAYLAND_DISPLAY")) {
        if (needScreen) {
            set(error,
                "cannot draw into another program's window without a display (DISPLAY is not set)");
            return nullptr;
        }
        set(why, "no display (DISPLAY and WAYLAND_DISPLAY are not set)");
        return create_headless_display();
    }

#if SAVERHOST_HAVE_SDL
    // Only the display the environment names: left to itself, SDL would go on to Wayland's
    // default socket and then to its offscreen driver, which shows nothing.
    if (!userChose) {
        bool x11 = set_in_environment("DISPLAY");
        bool wayland = set_in_environment("WAYLAND_DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
    }
    std::string reason;
    if (std::unique_ptr<Display> display = create_sdl_display(&reason)) {
        // SDL may settle for a driver that shows nothing, or one for a console: not the display
        // the environment names.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (userChose)
            return display;
        if (driver != nullptr
            && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0))
            return display;
        set(error,
            "cannot open display " + display_name() + " (only SDL's "
                + (driver ? driver : "unknown") + " driver is available)");
        return nullptr;
    }
    if (userChose)
        set(error,
            "cannot open a display with SDL_VIDEODRIVER="
                + std::string(std::getenv("SDL_VIDEODRIVER")) + ": " + reason);
    else
        set(error, "cannot open display " + display_name());
#else
    set(error, "cannot open display " + display_name() + ": built without SDL (try --headless)");
#endif
    return nullptr;
}

#include "display/DisplayBackends.h"

#include "display/headless/HeadlessDisplay.h"

#include <cstdlib>
#include <cstring>

#if SAVERHOST_HAVE_SDL
#include <SDL.h>
#endif

namespace {

[[maybe_unused]] bool set_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

std::unique_ptr<Display> create_headless_display()
{
    return std::make_unique<HeadlessDisplay>();
}

std::unique_ptr<Display> create_display(bool headless, std::string* why)
{
    if (why)
        why->clear();
    if (headless)
        return create_headless_display();

#if SAVERHOST_HAVE_SDL
    // A driver the user named is taken as it is. Otherwise, with neither variable set there is
    // no screen to reach, and SDL's probing would only print complaints of its own.
    bool userChose = set_in_environment("SDL_VIDEODRIVER");
    if (!userChose && !set_in_environment("DISPLAY") && !set_in_environment("WAYLAND_DISPLAY")) {
        if (why)
            *why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return create_headless_display();
    }

    std::string reason;
    if (std::unique_ptr<Display> display = create_sdl_display(&reason)) {
        // Without a screen SDL falls back to drivers that show nothing: no display either.
        const char* driver = SDL_GetCurrentVideoDriver();
        bool invisible = driver != nullptr
            && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (!invisible || userChose)
            return display;
        reason = std::string("only SDL's ") + driver + " driver is available";
    }
    if (why)
        *why = "no display (" + reason + ")";
#else
    if (why)
        *why = "no display (built without SDL)";
#endif
    return create_headless_display();
}

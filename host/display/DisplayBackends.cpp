#include "display/DisplayBackends.h"

#include "display/DisplayEnvironment.h"
#include "display/headless/HeadlessDisplay.h"

#include <cstdlib>

#if SAVERHOST_HAVE_SDL
#include "display/sdl/SdlDisplay.h"
#endif
#if SAVERHOST_HAVE_WAYLAND
#include "display/wayland/WaylandDisplay.h"
#endif

namespace {

void set(std::string* text, const std::string& value)
{
    if (text)
        *text = value;
}

using Forced = DisplayEnvironment::Forced;

bool headless_available(const DisplayChoice& choice, std::string* why)
{
    if (choice.headless || !choice.needScreen || DisplayEnvironment::ForcedKind() == Forced::headless)
        return true;
    if (DisplayEnvironment::IsSet("WAYLAND_DISPLAY"))
        *why = "cannot draw into another program's window on Wayland (--window-id, -root and "
               "XSCREENSAVER_WINDOW need an X display, and DISPLAY is not set)";
    else
        *why = "cannot draw into another program's window without a display (DISPLAY is not set)";
    return false;
}

std::unique_ptr<Display> create_headless(std::string*)
{
    return create_headless_display();
}

// The rule of the on-screen backends: a run that is not told --headless shows on the display the
// environment names, and only then; with none named, SDL's probing would only print complaints of
// its own, and a run needs no screen to go on headless.
bool screen_named(const DisplayChoice& choice, std::string* why)
{
    const Forced forced = DisplayEnvironment::ForcedKind();
    if (choice.headless || forced == Forced::headless || forced == Forced::wayland)
        return false;
    if (forced == Forced::x11)
        return true;
    if (!DisplayEnvironment::NamesAScreen()) {
        *why = DisplayEnvironment::kNoDisplay;
        return false;
    }
    // Another program's window is an X11 window; on Wayland alone there is none to draw into.
    if (choice.needScreen && !DisplayEnvironment::IsSet("DISPLAY")
        && !DisplayEnvironment::IsSet("SDL_VIDEODRIVER"))
        return false;
    return true;
}

#if !SAVERHOST_HAVE_SDL
// Nothing here can show a window; a display that is named is still not taken for none.
std::unique_ptr<Display> refuse_screen(std::string* error)
{
    *error = "cannot open display " + DisplayEnvironment::DisplayName()
        + ": built without SDL (try --headless)";
    return nullptr;
}
#endif

// The native Wayland driver, wherever a compositor is named, unless the run draws into another
// program's window (X11 only) or X11 is asked for.
bool wayland_named(const DisplayChoice& choice, std::string* why)
{
    const Forced forced = DisplayEnvironment::ForcedKind();
    if (choice.headless || forced == Forced::headless || forced == Forced::x11)
        return false;
    if (forced == Forced::wayland)
        return true;
#if SAVERHOST_HAVE_WAYLAND
    return DisplayEnvironment::IsSet("WAYLAND_DISPLAY") && !choice.needScreen;
#else
    // SDL's own Wayland driver stands in.
    return false;
#endif
}

#if !SAVERHOST_HAVE_WAYLAND
// Built without it: a compositor asked for by name is not taken for none.
std::unique_ptr<Display> refuse_wayland(std::string* error)
{
    *error = "cannot connect to Wayland display: built without the Wayland driver";
    return nullptr;
}
#endif

// In order of preference.
const DisplayBackend kBackends[] = {
#if SAVERHOST_HAVE_WAYLAND
    { "wayland", wayland_named, WaylandDisplay::Create },
#else
    { "wayland", wayland_named, refuse_wayland },
#endif
#if SAVERHOST_HAVE_SDL
    { "sdl", screen_named, SdlDisplay::Create },
#else
    { "sdl", screen_named, refuse_screen },
#endif
    { "headless", headless_available, create_headless },
};

} // namespace

std::unique_ptr<Display> create_headless_display()
{
    return std::make_unique<HeadlessDisplay>();
}

const char* chosen_display(bool headless, bool needScreen)
{
    const DisplayChoice choice { headless, needScreen };
    std::string ignored;
    for (const DisplayBackend& backend : kBackends) {
        if (backend.available(choice, &ignored))
            return backend.name;
    }
    return nullptr;
}

std::unique_ptr<Display> create_display(
    bool headless, bool needScreen, std::string* why, std::string* error)
{
    set(why, "");
    set(error, "");
    if (DisplayEnvironment::ForcedKind() == Forced::invalid) {
        set(error,
            std::string(DisplayEnvironment::kForcedVariable)
                + " must be wayland, x11 or headless, not '"
                + std::getenv(DisplayEnvironment::kForcedVariable) + "'");
        return nullptr;
    }
    const DisplayChoice choice { headless, needScreen };
    // Why the first backend passed over could not run: the note for a run that did not ask for
    // the backend it got.
    std::string passedOver;
    std::string reason;
    for (const DisplayBackend& backend : kBackends) {
        reason.clear();
        if (!backend.available(choice, &reason)) {
            if (passedOver.empty())
                passedOver = reason;
            continue;
        }
        std::string failure;
        std::unique_ptr<Display> display = backend.create(&failure);
        set(display ? why : error, display ? passedOver : failure);
        return display;
    }
    // Nothing can run: the last backend's reason is the one that counts.
    set(error, reason);
    return nullptr;
}

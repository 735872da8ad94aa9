#include "display/DisplayBackends.h"

#include "display/DisplayEnvironment.h"
#include "display/headless/HeadlessDisplay.h"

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

bool headless_available(const DisplayChoice& choice, std::string* why)
{
    if (choice.headless || !choice.needScreen)
        return true;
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
    if (choice.headless)
        return false;
    if (!DisplayEnvironment::NamesAScreen()) {
        *why = DisplayEnvironment::kNoDisplay;
        return false;
    }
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

#if SAVERHOST_HAVE_WAYLAND
// The native driver, wherever a compositor is named, unless the run draws into another program's
// window (X11 only).
bool wayland_named(const DisplayChoice& choice, std::string* why)
{
    if (choice.headless || choice.needScreen)
        return false;
    return DisplayEnvironment::IsSet("WAYLAND_DISPLAY");
}
#endif

// In order of preference.
const DisplayBackend kBackends[] = {
#if SAVERHOST_HAVE_WAYLAND
    { "wayland", wayland_named, WaylandDisplay::Create },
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

std::unique_ptr<Display> create_display(
    bool headless, bool needScreen, std::string* why, std::string* error)
{
    set(why, "");
    set(error, "");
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

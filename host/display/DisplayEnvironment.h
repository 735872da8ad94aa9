// What the environment says about the screen, read the same way by every driver: whether a
// variable that names a display is set, and the display's name for messages.
#pragma once

#include <string>

class DisplayEnvironment {
public:
    // SAVERHOST_DISPLAY: the kind of display the user insists on.
    enum class Forced {
        none,
        wayland,
        x11,
        headless,
        // Set to something else.
        invalid,
    };
    static constexpr const char* kForcedVariable = "SAVERHOST_DISPLAY";
    static Forced ForcedKind();

    // The reason a run goes headless without being told to.
    static constexpr const char* kNoDisplay
        = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";

    // Set and not empty: an empty variable names nothing.
    static bool IsSet(const char* name);
    // Its value where IsSet, else `otherwise`.
    static std::string Value(const char* name, const char* otherwise);
    // The display's name as the user set it: DISPLAY, else WAYLAND_DISPLAY, else "(none)".
    static std::string DisplayName();
};

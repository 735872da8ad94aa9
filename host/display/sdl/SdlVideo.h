// SDL's video subsystem, brought up for the display the environment names and nothing else: left
// to itself, SDL would go on to Wayland's default socket and then to its offscreen driver, which
// shows nothing. A driver the user names in SDL_VIDEODRIVER is taken as it is.
#pragma once

#include <string>

class SdlVideo {
public:
    // Whether the environment names a display for SDL: DISPLAY, WAYLAND_DISPLAY, or a driver of
    // the user's choice in SDL_VIDEODRIVER.
    static bool Named();
    // Brings the video subsystem up on that display; false with `error` set to a one-line reason
    // ("cannot open display :68") when it cannot be reached, or SDL could only offer a driver that
    // shows nothing there (SDL is then down again).
    static bool Init(std::string* error);
    // The driver SDL chose is its X11 one (windows by id, RandR, X resources).
    static bool OnX11();
};

// weston 10 headless for one test: software rendering, one output of the size given, its desktop
// shell (xdg-shell, no layer shell: the path saverhost takes on GNOME), and the debug protocols
// that let weston-screenshooter read its pixels.
#pragma once

#include "WaylandCompositor.h"

class WestonServer : public WaylandCompositor {
public:
    WestonServer(int32 width, int32 height);

    // The whole output's pixels; empty when the screenshot failed.
    Image Grab();
};

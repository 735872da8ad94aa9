// A rectangle of a picture on its way to the screen, with its pixels: `pixels` is the rectangle's
// top left pixel, rows `pitch` pixels apart, red, green, blue, alpha in memory (rgb_color; the
// alpha means nothing and is not blended). A Frame (Frame.h) is made of such pieces.
#pragma once

#include "interface/Framebuffer.h"

struct FramePiece {
    PixelRect rect;
    const rgb_color* pixels = nullptr;
    int32 pitch = 0;
};

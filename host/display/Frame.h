// A frame on its way to the screen, as DisplayCore hands it to a driver in one call: the picture
// it is of, the rectangles of the picture that the screen needs, and what is drawn over the
// picture (the --fps read-out), each kind apart. A driver shows the picture's pieces, then the
// overlay's over them.
#pragma once

#include "display/FramePiece.h"
#include "interface/Framebuffer.h"

#include <vector>

struct Frame {
    // The shadow, or for a direct driver the window's framebuffer, under its lock for the call.
    const Framebuffer* picture = nullptr;
    // Rectangles of `picture` (their pixels are the picture's), within what the driver can show.
    std::vector<FramePiece> changed;
    // Drawn over the picture, with pixels of their own; empty when nothing is.
    std::vector<FramePiece> overlay;

    bool IsEmpty() const { return changed.empty() && overlay.empty(); }
};

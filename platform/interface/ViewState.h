// Internal to the platform: what a view keeps, including the drawing cache that makes painting
// one pixel a handful of instructions.
#pragma once

#include "interface/BView.h"
#include "interface/Framebuffer.h"

#include <vector>

struct ViewState {
    BRect frame; // in the parent's coordinates
    BPoint origin; // the view's own coordinate at its left top (moved by ScrollTo)
    uint32 resizingMode;
    uint32 flags;
    rgb_color viewColor { 255, 255, 255, 255 };
    rgb_color highColor { 0, 0, 0, 255 };
    rgb_color lowColor { 255, 255, 255, 255 };
    BFont font;
    BView* parent = nullptr; // the window's root view for a top view
    std::vector<BView*> children;
    bool isRoot = false;

    // Drawing cache, valid while `cacheGeneration` equals the window's generation (which moves
    // on whenever geometry, the tree or the update area changes). Written under the lock.
    uint64 cacheGeneration = 0;
    // View to window coordinates, plus one half, so that floor(v + offset) is v's pixel.
    float offsetX = 0.5f;
    float offsetY = 0.5f;
    // Where drawing may land, in window pixels: the visible part of the view (its bounds, its
    // parents', the window's), cut to the area being redrawn during an update.
    PixelRect clip;
    // The same limits as floats, for the single-pixel test.
    float clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    // The visible part alone, and the frame in window pixels before clipping.
    PixelRect visible;
    PixelRect placed;
    // What one drawing call is charged to the drawing thread's pace, in picoseconds: the window's
    // sweep time over the view's area in pixels (0 when the window is unpaced).
    uint64 paceCost = 0;

    ViewState(BRect frame, uint32 resizingMode, uint32 flags)
        : frame(frame)
        , origin(0, 0)
        , resizingMode(resizingMode)
        , flags(flags)
    { }
};

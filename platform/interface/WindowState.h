// Internal to the platform: what a window keeps.
#pragma once

#include "interface/BWindow.h"
#include "interface/ChangeSignal.h"
#include "interface/Framebuffer.h"

#include <atomic>
#include <climits>
#include <string>

struct WindowState {
    std::string title;
    BPoint position;
    // Raised by the framebuffer, which it outlives.
    ChangeSignal changes;
    Framebuffer framebuffer;
    // The invisible view that holds the top views; its frame is the window's bounds.
    BView* root = nullptr;
    // The framebuffer's size, for readers without the lock.
    std::atomic<int32> width { 0 };
    std::atomic<int32> height { 0 };

    // Under the lock. Moves on whenever a view's place on the framebuffer or the area being
    // redrawn changes, which makes every view recompute its drawing cache before it next draws.
    uint64 generation = 1;
    // Moves on whenever views join or leave, so that a redraw plan made before a hook ran can
    // tell that its views may be gone.
    uint64 treeVersion = 0;
    // During a redraw, the window pixels being redrawn; otherwise everything.
    PixelRect updateArea { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX };
    // The window is deleting its views: nothing is redrawn any more.
    bool dismantling = false;
    // Under the lock: microseconds a view's sweep of one drawing call a pixel takes; 0 unpaced.
    bigtime_t drawingPace = 0;

    // Show() minus Hide(); the window shows at 1 or more.
    std::atomic<int32> showLevel { 0 };
    std::atomic<bool> active { false };
    std::atomic<bool> activationRequested { false };

    // Written under the lock (plain load and store, no locked instruction), read from anywhere.
    std::atomic<uint64> pixelsDrawn { 0 };
    std::atomic<uint64> framesPresented { 0 };

    void CountPixels(uint64 count)
    {
        pixelsDrawn.store(
            pixelsDrawn.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    }
};

// When input ends a screen-saver run: any key press or mouse button, or a pointer that has moved
// more than a few pixels from where it was first seen. Small jitters (a desk knock, a window
// appearing under a resting pointer) do not count.
#pragma once

#include "display/Display.h"
#include "support/Types.h"

class InputExitPolicy {
public:
    // Farther than this from the first position seen, in pixels (Euclidean), ends the run.
    static constexpr int32 kMotionSlop = 6;

    explicit InputExitPolicy(bool enabled)
        : fEnabled(enabled)
    { }

    // The policy of a run's window: input ends the run when the request says so (save mode, not
    // turned off), and never in another program's window, whose owner (a screen-saver daemon)
    // watches the input and ends the run itself.
    static InputExitPolicy For(const DisplayRequest& request, bool foreignWindow)
    {
        return InputExitPolicy(request.exitOnInput && !foreignWindow);
    }

    bool Enabled() const { return fEnabled; }

    // Each returns whether the run should end now.
    bool KeyPressed() const { return fEnabled; }
    bool ButtonPressed() const { return fEnabled; }
    bool PointerAt(int32 x, int32 y);

    // The window moved or changed size under the pointer: positions are measured afresh.
    void Rebase() { fHaveOrigin = false; }

private:
    bool fEnabled;
    bool fHaveOrigin = false;
    int32 fOriginX = 0;
    int32 fOriginY = 0;
};

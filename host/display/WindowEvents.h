// What a display driver's PollWindow reports, as it comes: the window closing, the user's input,
// the screen losing the picture, the window's size. The driver only says what happened; the rules
// are applied here and in DisplayCore: whether input ends the run (InputExitPolicy), and what a
// new size means for the attached window.
#pragma once

#include "display/Display.h"
#include "display/InputExitPolicy.h"

#include <optional>
#include <string>

class WindowEvents {
public:
    // `input` decides which input ends the run; it outlives this.
    explicit WindowEvents(InputExitPolicy& input)
        : fInput(input)
    { }

    // The window was closed, destroyed or taken away, or the system asked the program to quit.
    void Closed() { fEvents.closed = true; }
    // The display failed (a protocol error, say), for the reason given in one line: the run
    // ends, with status 1.
    void Failed(const std::string& why)
    {
        fEvents.closed = true;
        fEvents.failure = why;
    }

    void KeyPressed();
    // A mouse button, wheel or touch.
    void ButtonPressed();
    // The pointer is at (x, y) in the window.
    void PointerAt(int32 x, int32 y);
    // The window moved or changed size under the pointer: positions are measured afresh.
    void PointerRebase() { fInput.Rebase(); }

    // What the screen showed may be gone (shown again, restored, exposed): the whole picture goes
    // in the next frame.
    void PictureLost() { fPictureLost = true; }

    // The content's size now, in device pixels; sizes that are not positive are ignored.
    void SizeIs(int32 width, int32 height);

    // What the host is told (resized is filled in by DisplayCore).
    const DisplayEvents& Events() const { return fEvents; }
    bool PictureWasLost() const { return fPictureLost; }
    const std::optional<std::pair<int32, int32>>& Size() const { return fSize; }

private:
    InputExitPolicy& fInput;
    DisplayEvents fEvents;
    bool fPictureLost = false;
    std::optional<std::pair<int32, int32>> fSize;
};

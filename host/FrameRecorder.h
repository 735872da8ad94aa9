// Writes numbered PNG frames (frame-000000.png, ...) of what the display shows, one every
// interval of wall-clock time.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <chrono>
#include <string>

class Framebuffer;

class FrameRecorder {
public:
    using Clock = std::chrono::steady_clock;

    FrameRecorder(std::string folder, int32 intervalMs);

    // Creates the folder when missing, and checks it and the frames it will replace under
    // OutputFile's rule.
    status_t Open(std::string* error);

    // Writes `pixels` when a frame is due at `now`. A frame that comes late is written once; the
    // schedule moves on without a burst of catch-up frames. After a write error it records
    // nothing more and returns that error every time (`error` is set the first time only).
    status_t Record(const Framebuffer& pixels, Clock::time_point now, std::string* error);
    // When the next frame is due: at once before the first; time_point::max() after an error.
    Clock::time_point Next() const;

    static std::string FrameName(uint64 index);

private:
    std::string fFolder;
    Clock::duration fInterval;
    Clock::time_point fNext;
    bool fStarted = false;
    status_t fFailure = B_OK;
    uint64 fFrames = 0;
};

// When a display's next frame is due: on a fixed schedule at the display's rate, so that the rate
// does not drift with the time a frame takes; after a stall the schedule starts afresh instead of
// catching up with a burst of frames; and after a frame whose showing itself waited for the
// display (a present synchronised to its refresh), from then on, since the display keeps the time.
// Only arithmetic on times: the caller sleeps.
#pragma once

#include "support/Types.h"

#include <chrono>

class FrameSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int32 kDefaultRate = 60;

    // Frames a second, for a display that reports its refresh rate; rates outside 24..500 are
    // not believed and give kDefaultRate.
    static Clock::duration IntervalForRate(int32 rate);

    explicit FrameSchedule(Clock::duration interval = IntervalForRate(kDefaultRate));

    Clock::duration Interval() const { return fInterval; }

    // The next frame is due at `now`.
    void Restart(Clock::time_point now);

    // After a frame that began at `started` and is done at `now`: when the next one is due, which
    // may be `now` or earlier (due at once). `pacedByDisplay`: showing a frame waits for the
    // display, which counts when it took at least half a frame.
    Clock::time_point Next(Clock::time_point started, Clock::time_point now, bool pacedByDisplay);

private:
    Clock::duration fInterval;
    Clock::time_point fNext;
};

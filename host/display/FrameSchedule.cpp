/*
 * Moves a stored due time one interval forward per frame, or resets it to the present when the
 * display sets the pace or the schedule has fallen behind.
 */
#include "display/FrameSchedule.h"

FrameSchedule::Clock::duration FrameSchedule::IntervalForRate(int32 rate)
{
    if (rate < 24 || rate > 500)
        rate = kDefaultRate;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate;
}

FrameSchedule::FrameSchedule(Clock::duration interval)
    : fInterval(interval)
{ }

void FrameSchedule::Restart(Clock::time_point now)
{
    fNext = now;
}

FrameSchedule::Clock::time_point FrameSchedule::Next(
    Clock::time_point started, Clock::time_point now, bool pacedByDisplay)
{
    if (pacedByDisplay && now - started >= fInterval / 2) {
        fNext = now;
        return fNext;
    }
    fNext += fInterval;
    // A new due time up to one interval past is kept and caught up; an older one is dropped.
    if (fNext < now - fInterval)
        fNext = now;
    return fNext;
}

#include "PollUntil.h"

#include <ctime>

int poll_until(pollfd* fds, nfds_t count, std::chrono::steady_clock::time_point until)
{
    using Clock = std::chrono::steady_clock;
    if (until == Clock::time_point::max())
        return ppoll(fds, count, nullptr, nullptr);
    // ppoll counts on the monotonic clock, as the steady clock does.
    // Compared before subtracting: a time long past (time_point::min()) would overflow.
    const Clock::time_point now = Clock::now();
    const Clock::duration left = until > now ? until - now : Clock::duration::zero();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout { time_t(seconds.count()),
        long(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count()) };
    return ppoll(fds, count, &timeout, nullptr);
}

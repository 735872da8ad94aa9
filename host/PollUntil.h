// poll(2) until a time on the steady clock instead of for a number of milliseconds: the wait ends
// when one of the descriptors is ready, when a signal interrupts it, or when `until` has come
// (never, for time_point::max()). Negative descriptors are left out, as poll leaves them.
#pragma once

#include <chrono>
#include <poll.h>

int poll_until(pollfd* fds, nfds_t count, std::chrono::steady_clock::time_point until);

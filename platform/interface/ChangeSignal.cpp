#include "interface/ChangeSignal.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

ChangeSignal::ChangeSignal()
    : fFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{ }

void ChangeSignal::Raise()
{
    fPending.store(true, std::memory_order_release);
    if (!fFd)
        return;
    const uint64_t one = 1;
    // Only a full counter refuses a write, and then the descriptor is readable already.
    while (write(fFd.Get(), &one, sizeof(one)) < 0 && errno == EINTR) { }
}

void ChangeSignal::Clear()
{
    fPending.store(false, std::memory_order_release);
    if (!fFd)
        return;
    uint64_t count;
    // Nonblocking: an empty counter reads as EAGAIN.
    while (read(fFd.Get(), &count, sizeof(count)) < 0 && errno == EINTR) { }
}

#include "interface/ChangeSignal.h"

#include "interface/DrawingPace.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

ChangeSignal::ChangeSignal()
    : fFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{ }

void ChangeSignal::Raise()
{
    fRaised.store(true, std::memory_order_release);
    if (!DrawingPace::InRhythm())
        Announce();
}

void ChangeSignal::Announce()
{
    if (!fRaised.load(std::memory_order_relaxed) || fAnnounced.load(std::memory_order_relaxed))
        return;
    fAnnounced.store(true, std::memory_order_release);
    if (!fFd)
        return;
    const uint64_t one = 1;
    // Only a full counter refuses a write, and then the descriptor is readable already.
    while (write(fFd.Get(), &one, sizeof(one)) < 0 && errno == EINTR) { }
}

void ChangeSignal::Clear()
{
    fRaised.store(false, std::memory_order_release);
    if (!fAnnounced.load(std::memory_order_relaxed))
        return;
    fAnnounced.store(false, std::memory_order_release);
    if (!fFd)
        return;
    uint64_t count;
    // Nonblocking: an empty counter reads as EAGAIN.
    while (read(fFd.Get(), &count, sizeof(count)) < 0 && errno == EINTR) { }
}

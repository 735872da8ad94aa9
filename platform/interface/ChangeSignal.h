// A descriptor that is readable while a framebuffer's record of changes waits to be taken: the
// host's main thread sleeps on it instead of waking for every frame. Internal to the platform.
//
// The framebuffer raises it once when its record goes from empty to not empty, and clears it when
// the record is taken, all under the window's lock; so a drawing thread pays at most one write a
// frame, never one a pixel, and the presenter one read. A thread that waits for its drawing pace
// on a steady beat (DrawingPace::InRhythm) draws a step of the picture between two waits: the
// change it raises is announced (written) only when it is about to wait, so that the presenter
// wakes once for the whole step instead of at its first pixel and again for the rest. Any other
// raise is announced at once. Where no eventfd can be made, Fd() is -1 and Pending() still tells.
#pragma once

#include "storage/UniqueFd.h"

#include <atomic>

class ChangeSignal {
public:
    ChangeSignal();
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    int Fd() const { return fFd.Get(); }
    // From any thread: announced (the descriptor is readable), or raised at all.
    bool Pending() const { return fAnnounced.load(std::memory_order_acquire); }
    bool Raised() const { return fRaised.load(std::memory_order_acquire); }

    // Under the window's lock, all three. Raise announces unless the calling thread is drawing in
    // rhythm; Announce makes a raise readable (nothing when none is waiting); Clear forgets both.
    void Raise();
    void Announce();
    void Clear();

private:
    UniqueFd fFd;
    std::atomic<bool> fRaised { false };
    std::atomic<bool> fAnnounced { false };
};

// A descriptor that is readable while a framebuffer's record of changes waits to be taken: the
// host's main thread sleeps on it instead of waking for every frame. Internal to the platform.
//
// The framebuffer raises it once when its record goes from empty to not empty, and clears it when
// the record is taken, both under the window's lock; so a drawing thread pays one write a frame,
// never one a pixel, and the presenter one read. Pending() says the same without a system call.
// Where no eventfd can be made, Fd() is -1 and Pending() still tells.
#pragma once

#include "storage/UniqueFd.h"

#include <atomic>

class ChangeSignal {
public:
    ChangeSignal();
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    int Fd() const { return fFd.Get(); }
    bool Pending() const { return fPending.load(std::memory_order_acquire); }
    // Makes the descriptor readable; a second Raise before Clear writes again, so callers raise
    // on the edge only.
    void Raise();
    // Makes it unreadable.
    void Clear();

private:
    UniqueFd fFd;
    std::atomic<bool> fPending { false };
};

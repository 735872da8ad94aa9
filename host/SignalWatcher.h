// Turns SIGINT and SIGTERM into a request that the main loop polls.
//
// The signals are blocked and read from a signalfd, so no handler ever runs: nothing is done in
// signal context, and no thread of the platform or of an add-on sees a system call interrupted.
// Make the watcher before any thread is started: threads inherit the blocked mask.
#pragma once

#include <signal.h>

class SignalWatcher {
public:
    SignalWatcher();
    // Restores the previous mask unless a stop signal is pending.
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // True once SIGINT or SIGTERM has arrived; never blocks.
    bool StopRequested();
    // The signal that asked to stop, or 0.
    int Signal() const { return fSignal; }

private:
    int fFd = -1;
    int fSignal = 0;
    sigset_t fOldMask;
};

// Turns every signal that would end the process and is not a fault into a request to stop, which
// the main loop polls or waits for: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM
// and the other terminating signals (the timers', SIGIO, SIGPWR, SIGXCPU, the real-time ones). A
// daemon, a closing terminal or a CPU limit thus ends the run the clean way, with the settings
// written.
//
// The signals are blocked and read from a signalfd, so no handler ever runs: nothing is done in
// signal context, and no thread of the platform or of an add-on sees a system call interrupted.
// Make the watcher before any thread is started: threads inherit the blocked mask.
//
// SIGPIPE and SIGXFSZ are ignored for the rest of the process's life: a write to a closed pipe or
// beyond the file-size limit fails with EPIPE or EFBIG where it is made, and is reported there;
// a connection the X server drops (xdotool windowkill) ends the run instead of the process.
// Fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) keep their action.
#pragma once

#include <chrono>
#include <cstddef>
#include <signal.h>
#include <span>

class SignalWatcher {
public:
    SignalWatcher();
    // Restores the previous mask unless a stop signal is pending.
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // True once a stop signal has arrived; never blocks.
    bool StopRequested();
    // Sleeps until `until` or until a stop signal arrives, whichever comes first; then the same.
    bool WaitForStop(std::chrono::steady_clock::time_point until);
    // The same, waking also when one of `fds` is readable (negative ones are left out): the one
    // wait of a loop that has other things to wait for (a display's connection, children). At
    // most kMostFds of them are looked at.
    static constexpr size_t kMostFds = 64;
    bool WaitForStop(std::chrono::steady_clock::time_point until, std::span<const int> fds);
    // The signal that asked to stop, or 0.
    int Signal() const { return fSignal; }

    // The signals that ask to stop.
    static sigset_t StopSignals();

    // SIGTERM, SIGINT and SIGHUP: after a clean stop on one of them the process ends by it, as
    // programs are expected to, so that whoever sent it (a daemon, a shell) sees a normal end.
    static bool EndsBySignal(int signal);
    // Ends the process by `signal`'s default action, now: no handlers, no static destructors.
    // Call it with the settings written and the output flushed.
    [[noreturn]] static void EndBy(int signal);

private:
    int fFd = -1;
    int fSignal = 0;
    sigset_t fOldMask;
};

// Ends the process when a call into the add-on (loading it, its initialisation, a start or a stop,
// the clean-up, the deletion of its views) does not come back in time, or a round of the run loop
// does not (a thread of the add-on keeps the window's lock from it).
//
// Screen-saver daemons rely on their display programs ending when told; a module stuck in one of
// its calls would otherwise keep the screen covered for ever, since the thread that reads the stop
// signals is the one stuck in it. A signal that comes during a call is acted on when the call
// returns; a call that does not return is ended by the deadline alone, so a signal never cuts
// short a slow call that would have come back and let the run end cleanly. The watchdog's thread is
// a plain thread, not one of the platform's, so it never shows in list_threads(). When the deadline
// passes it says what it was waiting for in one line on stderr and _exit()s with kExitStatus: no
// settings are written (the old file stays) and no destructor runs, since the stuck call may hold
// anything.
//
// Only time the process spends running counts: the deadline is counted in short slices, and a
// slice that overran (the process was stopped by SIGSTOP or its machine suspended) counts as no
// longer than planned.
#pragma once

#include "support/Types.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class StopWatchdog {
public:
    static constexpr int kExitStatus = 3;
    static constexpr int32 kDefaultTimeoutMs = 5000;
    // Tests shorten the deadline through this variable (milliseconds).
    static constexpr const char* kTimeoutVariable = "SAVERHOST_STOP_TIMEOUT_MS";

    // Make it after the SignalWatcher, so that its thread inherits the blocked signals.
    explicit StopWatchdog(int32 timeoutMs = kDefaultTimeoutMs);
    ~StopWatchdog();
    StopWatchdog(const StopWatchdog&) = delete;
    StopWatchdog& operator=(const StopWatchdog&) = delete;

    // The deadline that kTimeoutVariable asks for, or kDefaultTimeoutMs when it is unset or empty.
    // A value that is not a whole number of milliseconds from 1 to 3600000 gives the default and a
    // one-line `warning`.
    static int32 TimeoutFromEnvironment(std::string* warning);

    // "5 s" or "250 ms", as the line says it.
    static std::string DescribeTimeout(int32 timeoutMs);

    // Watches one call while it lives; `what` names it in the line ("module_stop_saving").
    class Guard {
    public:
        ~Guard() { fDog.Disarm(); }
        // The deadline starts again, for the next of a series of steps watched as one (the rounds
        // of a loop). Wakes nobody: the watchdog sees it at its next look, within a slice.
        void Renew() { fDog.Renew(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        friend class StopWatchdog;
        explicit Guard(StopWatchdog& dog)
            : fDog(dog)
        { }
        StopWatchdog& fDog;
    };
    // Calls are watched one at a time; `what` must live until the guard goes (a literal).
    [[nodiscard]] Guard Arm(const char* what);

private:
    using Clock = std::chrono::steady_clock;

    // A little of a stopped span may count: up to one slice.
    static constexpr std::chrono::milliseconds kSlice { 50 };

    void Disarm();
    void Renew();
    void Watch();
    // Counts the armed call's time until it passes the deadline (true) or the call is over.
    bool Overran(std::unique_lock<std::mutex>& lock);

    const int32 fTimeoutMs;
    std::mutex fLock;
    std::condition_variable fChanged;
    const char* fWhat = nullptr;
    // Tells one armed call from the next, when one ends and another begins between two looks.
    uint64 fCall = 0;
    bool fQuit = false;
    std::thread fThread;
};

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
// The watchdog sleeps until the deadline is due, looking at least every kLongestLook (with nothing
// armed too, so that arming wakes nobody), and only time the process spends running counts. A
// stopped process (SIGSTOP, Ctrl-Z) shows when it is continued: the watchdog reads SIGCONT from a
// descriptor of its own. A span in which the process was continued counts as no more than kSlice,
// and a span that outlasted its planned end (stopped without SIGCONT, by a debugger, say) counts
// only up to that end. So of a stopped span at most kSlice counts (one look, without SIGCONT); the
// running time before the stop in that span may go uncounted too, which delays the end a little,
// never hastens it. Without the descriptor the watchdog looks every kSlice and counts every look
// as continued.
//
// SIGCONT is blocked in the thread that makes the watchdog, and so in every thread made after it
// (continuing a stopped process works all the same, and the signal does nothing else): make it
// before any thread but the SignalWatcher's, and destroy it in the same thread.
#pragma once

#include "support/Types.h"

#include <chrono>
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
        // The deadline starts again, for the next of a series of steps watched as one. Wakes
        // nobody, as arming does not: the watchdog counts from here when it next looks.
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

    // A little of a stopped span may count: up to this much.
    static constexpr std::chrono::milliseconds kSlice { 50 };
    // The longest the watchdog sleeps (or the deadline, when shorter): of the running time before
    // a stop, that much at most goes uncounted.
    static constexpr std::chrono::seconds kLongestLook { 1 };

    void Disarm();
    void Renew();
    // The watchdog's thread: counts each armed call's time until it is over or past the deadline.
    void Watch();
    // Closes the descriptors and gives SIGCONT back, as the watchdog found it.
    void Release();
    // Releases `lock` and sleeps until `until`, a Wake() or a SIGCONT.
    void Sleep(std::unique_lock<std::mutex>& lock, Clock::time_point until);
    // With fLock held: ends the watchdog's sleep (for the end).
    void Wake();
    // Reads what SIGCONTs came into fContinued.
    void ReadContinued();
    // Whether the process was continued since the last call (always true without the descriptor).
    bool TakeContinued();

    const int32 fTimeoutMs;
    std::mutex fLock;
    const char* fWhat = nullptr;
    // Tells one armed call from the next, when one ends and another begins between two looks.
    uint64 fCall = 0;
    // When the armed call began or was last renewed.
    Clock::time_point fArmedAt;
    bool fQuit = false;
    // SIGCONT came and has not been counted yet.
    bool fContinued = false;
    // Written to end the watchdog's sleep (an eventfd).
    int fWakeFd = -1;
    // SIGCONT, to be read (a signalfd), or -1.
    int fContinuedFd = -1;
    bool fUnblockAtEnd = false;
    std::thread fThread;
};

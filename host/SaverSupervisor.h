// Watches the savers of --all-monitors from their start to their end. Whatever ends one of them
// (input, its window closing, a failure, its duration) ends them all, and a stop signal to this
// process is passed on to every one; where the monitors are watched (Wayland, X11), a monitor
// plugged in while they run gets a saver of its own, and one unplugged ends only its own. A saver
// that does not end within kEndTimeout of being asked is killed.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

class FanoutMonitors;
class SaverSpawner;
class SignalWatcher;

class SaverSupervisor {
public:
    // How often the savers are looked at where the kernel cannot say when they end (no pidfds,
    // before Linux 5.3); elsewhere their ends and the signals wake one wait.
    static constexpr int kPollMs = 20;

    SaverSupervisor(const SaverSpawner& spawner, FanoutMonitors& monitors, SignalWatcher& signals);
    ~SaverSupervisor();
    SaverSupervisor(const SaverSupervisor&) = delete;
    SaverSupervisor& operator=(const SaverSupervisor&) = delete;

    // Starts a saver on each of `monitors` and returns, once every saver has ended, the exit
    // status: the highest of theirs (any that failed, or could not be started, makes it fail).
    int Run(const std::vector<std::string>& monitors);

private:
    // A saver ends within its own stop timeout (exit status 3 otherwise); this is for one that
    // cannot even do that.
    static constexpr std::chrono::seconds kEndTimeout { 30 };

    struct Saver {
        pid_t pid;
        std::string monitor;
        // Readable once the saver has ended; -1 where the kernel has no pidfds.
        int pidfd;
        // Asked to end because its monitor was unplugged: its end ends no other.
        bool unplugged = false;
    };

    void Start(const std::string& monitor);
    // Reads what the display said of its monitors, starts savers on those plugged in since and
    // asks those on monitors unplugged since to end (a compositor's end their own; an X server's
    // would cover a place no monitor shows).
    void LookAgain();
    // Collects the savers that have ended; true when that ends the others.
    bool Reap();
    // Kills the savers still there past the end's deadline.
    void KillLateSavers();
    // Waits for whatever comes first: a saver ending, a stop signal, a monitor plugged in or
    // unplugged, the end's deadline.
    void Wait();

    const SaverSpawner& fSpawner;
    FanoutMonitors& fMonitors;
    SignalWatcher& fSignals;
    std::vector<Saver> fSavers;
    std::set<std::string> fCovered;
    size_t fRunning = 0;
    int fStatus = 0;
    bool fStartFailed = false;
    bool fEnding = false;
    bool fKilled = false;
    std::chrono::steady_clock::time_point fEndBy;
};

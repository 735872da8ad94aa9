// `saverhost daemon`: the screen saver of a graphical session. It waits for the seat to be idle
// (IdleSource), runs the saver on every monitor as a child (`saverhost save --all-monitors
// ADDON`), ends it when the user is back, locks after a while and turns the screens off, and
// answers `saverhost activate|deactivate|lock|status` (ControlServer). Everything happens on one
// thread, in one poll loop; between events nothing wakes it.
#pragma once

#include "DaemonSettings.h"
#include "IdleSource.h"
#include "PollLoop.h"
#include "WatchedChild.h"
#include "host/daemon/DaemonControl.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControlServer;

class Daemon : public saverhost::DaemonControl {
public:
    // `settingsPath`: the settings file (read already into `settings`); `program`: saverhost
    // itself, for the savers.
    Daemon(std::string settingsPath, DaemonSettings settings, std::string program);
    ~Daemon() override;

    // Runs until SIGTERM or SIGINT; the exit status (1 when the display or the socket cannot be
    // had, or the display went away).
    int Run();

    // For the doors on the session bus: added to the same loop, told when the saver comes and
    // goes.
    PollLoop& Loop() { return fLoop; }
    void AddObserver(saverhost::DaemonObserver* observer) { fObservers.push_back(observer); }
    // Called by Run once this is the session's one daemon and its idle source is up, before the
    // loop starts: where the doors open (the session bus's service, logind's watcher), so that a
    // second daemon, or one with no idle time, never takes their names.
    void SetDoorsOpener(std::function<void(Daemon&)> open) { fOpenDoors = std::move(open); }

    // DaemonControl
    bool Active() const override;
    std::chrono::seconds ActiveTime() const override;
    std::chrono::seconds SessionIdleTime() const override;
    void SetActive(bool active) override;
    void Lock() override;
    void SimulateActivity() override;
    void SetInhibitors(std::vector<saverhost::Inhibitor> inhibitors) override;
    void LockBeforeSleep(std::function<void()> done) override;

    // The answer to a control request ("status"), as the socket sends it.
    std::string Answer(const std::string& request);

private:
    using Clock = std::chrono::steady_clock;

    void OnIdle();
    void OnResumed();
    void StartSaver();
    void StopSaver();
    void OnSaverEnded(WatchedChild* child);
    void StartLock();
    void OnLockEnded();
    void LockDone(bool locked);
    void ScreensOn(bool on);
    void Reload();
    void OnSignal();
    void ArmTimer();
    void OnTimer();
    std::string PickAddon();
    void SetActiveState(bool active);
    void WatchChild(WatchedChild* child, std::function<void()> ended);
    void UnwatchChild(WatchedChild* child);

    std::string fSettingsPath;
    DaemonSettings fSettings;
    std::string fProgram;
    PollLoop fLoop;
    std::unique_ptr<IdleSource> fIdle;
    std::unique_ptr<ControlServer> fControl;
    int fSignalFd = -1;
    int fTimerFd = -1;
    int fInotifyFd = -1;
    int fStatus = 0;
    std::vector<saverhost::DaemonObserver*> fObservers;
    std::function<void(Daemon&)> fOpenDoors;
    std::vector<saverhost::Inhibitor> fInhibitors;

    // The seat is idle (as the idle source last said).
    bool fSeatIdle = false;
    Clock::time_point fIdleSince;
    Clock::time_point fLastActivity;
    // The saver now, and those being ended as another takes over (cycle).
    std::unique_ptr<WatchedChild> fSaver;
    std::vector<std::unique_ptr<WatchedChild>> fEnding;
    // Each child's source in the loop: readable once it has ended.
    std::vector<std::pair<WatchedChild*, int>> fChildSources;
    std::string fAddon;
    bool fActive = false;
    Clock::time_point fActiveSince;
    Clock::time_point fPickedAt;
    // The locker, while it has not returned.
    std::unique_ptr<WatchedChild> fLocker;
    std::optional<Clock::time_point> fLockWaitUntil;
    bool fLockedThisTime = false;
    std::vector<std::function<void()>> fLockedCallbacks;
    bool fScreensOff = false;
};

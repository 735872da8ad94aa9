#include "Daemon.h"

#include "AddonLocator.h"
#include "ControlServer.h"
#include "ListCommand.h"
#include "SignalWatcher.h"
#include "support/SaverhostSay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A saver that ends by the signal it was sent, or by itself after a key, ended well.
bool ended_cleanly(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus) == 0;
    return WIFSIGNALED(waitStatus) && SignalWatcher::EndsBySignal(WTERMSIG(waitStatus));
}

// How long a saver that another replaces (cycle) stays on top, so that the new one has drawn its
// first picture before the old one goes: no desktop between the two.
constexpr std::chrono::milliseconds kCycleOverlap { 1000 };

long long seconds_between(
    std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

std::string clock_time(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

} // namespace

Daemon::Daemon(std::string settingsPath, DaemonSettings settings, std::string program)
    : fSettingsPath(std::move(settingsPath))
    , fSettings(std::move(settings))
    , fProgram(std::move(program))
    , fLastActivity(Clock::now())
{ }

Daemon::~Daemon()
{
    // The savers first: their windows go before the daemon's connections do.
    fSaver.reset();
    fEnding.clear();
    fControl.reset();
    fIdle.reset();
    for (int fd : { fSignalFd, fTimerFd, fInotifyFd }) {
        if (fd >= 0)
            close(fd);
    }
}

int Daemon::Run()
{
    fControl = std::make_unique<ControlServer>(
        fLoop, [this](const std::string& request) { return Answer(request); });
    std::string why;
    pid_t running = 0;
    if (!fControl->Open(&why, &running)) {
        say(why);
        return 1;
    }

    IdleSource::Listener listener;
    listener.idle = [this] { OnIdle(); };
    listener.resumed = [this] { OnResumed(); };
    listener.lost = [this](const std::string& lost) {
        say(lost + "; the daemon ends");
        fStatus = 1;
        fLoop.Quit();
    };
    fIdle = IdleSource::Open(fSettings.timeout, listener, &why);
    if (!fIdle) {
        say(why);
        return 1;
    }
    fLoop.Add(PollLoop::Source { [this] { return fIdle->Fd(); }, [] { return short(POLLIN); },
        [this] {
            fIdle->Prepare();
            return -1;
        },
        [this](short) { fIdle->Dispatch(); } });

    sigset_t signals = SignalWatcher::StopSignals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    fSignalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    fLoop.Add(PollLoop::Source { [this] { return fSignalFd; }, [] { return short(POLLIN); },
        nullptr, [this](short) { OnSignal(); } });

    fTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    fLoop.Add(PollLoop::Source { [this] { return fTimerFd; }, [] { return short(POLLIN); }, nullptr,
        [this](short) { OnTimer(); } });

    // A change of the settings file, however an editor writes it (in place or renamed over).
    fInotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const std::string folder = std::filesystem::path(fSettingsPath).parent_path().string();
    // A folder that is not there yet cannot be watched, and a file the user writes into it later
    // must be seen all the same: made now, the user's alone, as the settings store makes it.
    std::error_code made;
    const mode_t mask = umask(077);
    std::filesystem::create_directories(folder, made);
    umask(mask);
    if (fInotifyFd >= 0
        && inotify_add_watch(
               fInotifyFd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)
            >= 0) {
        fLoop.Add(
            PollLoop::Source { [this] { return fInotifyFd; }, [] { return short(POLLIN); }, nullptr,
                [this](short) {
                    alignas(inotify_event) char buffer[4096];
                    bool ours = false;
                    const std::string name = std::filesystem::path(fSettingsPath).filename();
                    ssize_t got;
                    while ((got = read(fInotifyFd, buffer, sizeof buffer)) > 0) {
                        for (char* at = buffer; at < buffer + got;) {
                            const auto* event = reinterpret_cast<const inotify_event*>(at);
                            ours = ours || (event->len > 0 && name == event->name);
                            at += sizeof(inotify_event) + event->len;
                        }
                    }
                    if (ours)
                        Reload();
                } });
    }

    if (fOpenDoors)
        fOpenDoors(*this);
    say("watching " + fIdle->Name() + ": the saver starts after "
        + DaemonSettings::FormatDuration(fSettings.timeout) + " idle");
    if (!fLoop.Run()) {
        say(std::string("the event loop failed: ") + std::strerror(errno));
        fStatus = 1;
    }
    StopSaver();
    ScreensOn(true);
    return fStatus;
}

void Daemon::OnSignal()
{
    signalfd_siginfo info;
    while (read(fSignalFd, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGHUP)
            Reload();
        else
            fLoop.Quit();
    }
}

void Daemon::Reload()
{
    DaemonSettings settings;
    std::string error;
    if (!DaemonSettings::Load(fSettingsPath, &settings, &error)) {
        say(error + "; the settings in effect are kept");
        return;
    }
    if (settings.timeout != fSettings.timeout)
        fIdle->SetTimeout(settings.timeout);
    fSettings = std::move(settings);
    say("settings read again from " + fSettingsPath);
    ArmTimer();
}

void Daemon::OnIdle()
{
    fSeatIdle = true;
    fIdleSince = Clock::now() - fSettings.timeout;
    if (!fInhibitors.empty() || fActive)
        return;
    StartSaver();
}

void Daemon::OnResumed()
{
    fSeatIdle = false;
    fLastActivity = Clock::now();
    ScreensOn(true);
    // Until the locker has said the screen is locked, the saver stays over the desktop.
    if (fLocker && fActive)
        return;
    StopSaver();
}

std::string Daemon::PickAddon()
{
    if (fSettings.addon != "random")
        return fSettings.addon;
    std::vector<std::string> paths
        = addon_paths(AddonLocator::SearchFolders(std::getenv(AddonLocator::kPathVariable),
            std::getenv("HOME"), std::filesystem::path(fProgram).parent_path().string()));
    if (paths.empty())
        return std::string();
    // A new pick each time: the one showing now only when there is no other.
    if (paths.size() > 1)
        std::erase(paths, fAddon);
    static std::mt19937 random { std::random_device {}() };
    return paths[std::uniform_int_distribution<size_t>(0, paths.size() - 1)(random)];
}

void Daemon::StartSaver()
{
    const std::string addon = PickAddon();
    std::vector<std::string> argv = { fProgram, "save", "--all-monitors" };
    if (fSettings.pace >= 0) {
        char pace[32];
        std::snprintf(pace, sizeof pace, "%g", fSettings.pace);
        argv.insert(argv.end(), { "--pace", pace });
    }
    if (!addon.empty())
        argv.insert(argv.end(), { "--", addon });
    auto child = std::make_unique<WatchedChild>();
    std::string why;
    if (!child->Start(argv, {}, true, &why)) {
        say(why);
        return;
    }
    WatchedChild* raw = child.get();
    WatchChild(raw, [this, raw] { OnSaverEnded(raw); });
    // Cycling: the old saver stays on top until the new one has had time to draw.
    if (fSaver)
        fEnding.push_back(std::move(fSaver));
    fSaver = std::move(child);
    fAddon = addon;
    fPickedAt = Clock::now();
    if (!fActive) {
        fActiveSince = fPickedAt;
        fLockedThisTime = false;
        SetActiveState(true);
    }
    ArmTimer();
}

void Daemon::StopSaver()
{
    if (fSaver) {
        fSaver->Signal(SIGTERM);
        fEnding.push_back(std::move(fSaver));
    }
    for (auto& ending : fEnding)
        ending->Signal(SIGTERM);
    if (fActive)
        SetActiveState(false);
    ArmTimer();
}

void Daemon::OnSaverEnded(WatchedChild* child)
{
    const pid_t pid = child->Pid();
    const int status = child->Reap();
    UnwatchChild(child);
    if (fSaver.get() == child) {
        if (!ended_cleanly(status))
            say("the saver (pid " + std::to_string(pid) + ") " + WatchedChild::Describe(status)
                + "; the daemon goes on");
        else
            // It ended by itself, on input: the user is back, whatever the idle source has said.
            fSeatIdle = false;
        fSaver.reset();
        if (fActive)
            SetActiveState(false);
        ScreensOn(true);
        ArmTimer();
    } else {
        std::erase_if(fEnding, [child](const auto& c) { return c.get() == child; });
    }
}

void Daemon::WatchChild(WatchedChild* child, std::function<void()> ended)
{
    const int id = fLoop.Add(PollLoop::Source { [child] { return child->Fd(); },
        [] { return short(POLLIN); }, nullptr, [ended](short) { ended(); } });
    fChildSources.emplace_back(child, id);
}

void Daemon::UnwatchChild(WatchedChild* child)
{
    std::erase_if(fChildSources, [this, child](const std::pair<WatchedChild*, int>& source) {
        if (source.first != child)
            return false;
        fLoop.Remove(source.second);
        return true;
    });
}

void Daemon::SetActiveState(bool active)
{
    fActive = active;
    if (!active)
        fLockWaitUntil.reset();
    for (saverhost::DaemonObserver* observer : fObservers)
        observer->ActiveChanged(active);
}

void Daemon::StartLock()
{
    if (fLocker)
        return;
    if (fSettings.lockCommand.empty()) {
        LockDone(false);
        return;
    }
    auto locker = std::make_unique<WatchedChild>();
    std::string why;
    if (!locker->Start(fSettings.lockCommand, {}, false, &why)) {
        say(why);
        LockDone(false);
        return;
    }
    WatchChild(locker.get(), [this] { OnLockEnded(); });
    fLocker = std::move(locker);
    fLockedThisTime = true;
    fLockWaitUntil = Clock::now() + fSettings.lockWait;
    ArmTimer();
}

void Daemon::OnLockEnded()
{
    const int status = fLocker->Reap();
    UnwatchChild(fLocker.get());
    fLocker.reset();
    if (!fLockWaitUntil)
        return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        LockDone(true);
        return;
    }
    say("the lock command " + WatchedChild::Describe(status) + "; the screen is not locked");
    LockDone(false);
}

void Daemon::LockDone(bool locked)
{
    fLockWaitUntil.reset();
    // Locked: the locker is on screen, under the saver; ending the saver shows it.
    if (locked && fActive)
        StopSaver();
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(fLockedCallbacks);
    for (auto& callback : callbacks)
        callback();
    ArmTimer();
}

void Daemon::ScreensOn(bool on)
{
    if (fScreensOff == !on)
        return;
    if (fIdle && fIdle->SetScreensOn(on))
        fScreensOff = !on;
}

void Daemon::ArmTimer()
{
    if (fTimerFd < 0)
        return;
    std::optional<Clock::time_point> next;
    auto consider = [&next](Clock::time_point when) {
        if (!next || when < *next)
            next = when;
    };
    if (fActive && fSettings.lock.count() > 0 && !fLockedThisTime && !fLocker)
        consider(fActiveSince + fSettings.lock);
    if (fLockWaitUntil)
        consider(*fLockWaitUntil);
    if (fActive && fSettings.off.count() > 0 && !fScreensOff)
        consider((fSeatIdle ? fIdleSince : fActiveSince) + fSettings.off);
    if (fActive && fSettings.cycle.count() > 0)
        consider(fPickedAt + fSettings.cycle);
    if (!fEnding.empty() && fSaver)
        consider(fPickedAt + kCycleOverlap);

    itimerspec due {};
    if (next) {
        const auto since = next->time_since_epoch();
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
        due.it_value.tv_sec = secs.count();
        due.it_value.tv_nsec = long((since - secs).count());
        // Zero would disarm: a deadline at the clock's very start is due anyway.
        if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0)
            due.it_value.tv_nsec = 1;
    }
    timerfd_settime(fTimerFd, TFD_TIMER_ABSTIME, &due, nullptr);
}

void Daemon::OnTimer()
{
    uint64_t expirations;
    if (read(fTimerFd, &expirations, sizeof expirations) < 0) { }
    const Clock::time_point now = Clock::now();
    if (fLockWaitUntil && now >= *fLockWaitUntil) {
        say("the lock command did not return within "
            + DaemonSettings::FormatDuration(fSettings.lockWait) + "; the saver ends anyway");
        LockDone(true);
    }
    if (fActive && fSettings.lock.count() > 0 && !fLockedThisTime && !fLocker
        && now >= fActiveSince + fSettings.lock)
        StartLock();
    if (fActive && fSettings.off.count() > 0 && !fScreensOff
        && now >= (fSeatIdle ? fIdleSince : fActiveSince) + fSettings.off)
        ScreensOn(false);
    if (fActive && fSaver && fSettings.cycle.count() > 0 && now >= fPickedAt + fSettings.cycle)
        StartSaver();
    if (!fEnding.empty() && fSaver && now >= fPickedAt + kCycleOverlap) {
        for (auto& ending : fEnding)
            ending->Signal(SIGTERM);
    }
    ArmTimer();
}

bool Daemon::Active() const
{
    return fActive;
}

std::chrono::seconds Daemon::ActiveTime() const
{
    return fActive ? std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - fActiveSince)
                   : std::chrono::seconds(0);
}

std::chrono::seconds Daemon::SessionIdleTime() const
{
    return fSeatIdle ? std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - fIdleSince)
                     : std::chrono::seconds(0);
}

void Daemon::SetActive(bool active)
{
    if (active && !fActive) {
        StartSaver();
    } else if (!active) {
        StopSaver();
        ScreensOn(true);
        // As a key would: the next saver after a whole timeout.
        if (fIdle)
            fIdle->Reset();
    }
}

void Daemon::Lock()
{
    StartLock();
}

void Daemon::SimulateActivity()
{
    if (fIdle)
        fIdle->Reset();
}

void Daemon::SetInhibitors(std::vector<saverhost::Inhibitor> inhibitors)
{
    fInhibitors = std::move(inhibitors);
    // The seat stayed idle under the inhibitor: with none left, its time has come.
    if (fInhibitors.empty() && fSeatIdle && !fActive)
        StartSaver();
}

void Daemon::LockBeforeSleep(std::function<void()> done)
{
    fLockedCallbacks.push_back(std::move(done));
    if (!fLocker)
        StartLock();
}

std::string Daemon::Answer(const std::string& request)
{
    if (request == "activate") {
        SetActive(true);
        return "ok\n";
    }
    if (request == "deactivate") {
        SetActive(false);
        return "ok\n";
    }
    if (request == "lock") {
        if (fSettings.lockCommand.empty())
            return "error: no lock-command is set in " + fSettingsPath + "\n";
        Lock();
        return "ok\n";
    }
    if (request != "status")
        return "error: the daemon knows no request '" + request + "'\n";

    const Clock::time_point now = Clock::now();
    std::string out = "ok\n";
    out += "pid: " + std::to_string(getpid()) + "\n";
    out += std::string("state: ")
        + (fLocker                                  ? "locking"
                : fActive                           ? "active"
                : !fInhibitors.empty() && fSeatIdle ? "idle, inhibited"
                : fSeatIdle                         ? "idle"
                                                    : "waiting")
        + "\n";
    const std::string addon = fActive ? fAddon : fSettings.addon;
    out += "add-on: "
        + (addon.empty() ? std::string(AddonLocator::kDefaultAddon)
                         : std::filesystem::path(addon).filename().string())
        + "\n";
    out += "idle source: " + (fIdle ? fIdle->Name() : std::string("none")) + "\n";
    out += "idle: " + std::to_string(SessionIdleTime().count()) + "s (the saver after "
        + DaemonSettings::FormatDuration(fSettings.timeout) + ")\n";
    if (fActive)
        out += "active: " + std::to_string(seconds_between(fActiveSince, now)) + "s\n";
    const std::string screens = fIdle ? fIdle->ScreensState() : std::string();
    out += "screens: " + (screens.empty() ? std::string(fScreensOff ? "off" : "on") : screens)
        + "\n";
    if (fInhibitors.empty()) {
        out += "inhibitors: none\n";
    } else {
        out += "inhibitors:\n";
        for (const saverhost::Inhibitor& inhibitor : fInhibitors) {
            // As the callers named themselves: never raw to the terminal.
            out += "  " + printable(inhibitor.application) + ": " + printable(inhibitor.reason)
                + " (since " + clock_time(inhibitor.since) + ", " + inhibitor.owner + ")\n";
        }
    }
    return out;
}

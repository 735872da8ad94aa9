#include "SaverSupervisor.h"

#include "FanoutMonitors.h"
#include "SaverSpawner.h"
#include "SignalWatcher.h"
#include "support/SaverhostSay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int status_of(int waitStatus)
{
    // 127: the program could not be run (see Spawn).
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus) == SaverSpawner::kExecFailed ? 1 : WEXITSTATUS(waitStatus);
    // Ended by the signal that stopped it, after a clean stop (SignalWatcher::EndsBySignal).
    if (WIFSIGNALED(waitStatus) && SignalWatcher::EndsBySignal(WTERMSIG(waitStatus)))
        return 0;
    // Killed: nothing clean about it.
    return 1;
}

// A saver that ends by itself says why; one that a signal ended (other than after a clean stop)
// cannot, so the line is said here.
void say_how_it_ended(const std::string& monitor, int waitStatus)
{
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == SaverSpawner::kExecFailed) {
        say("the saver on monitor " + monitor + " could not be run");
    } else if (WIFSIGNALED(waitStatus) && !SignalWatcher::EndsBySignal(WTERMSIG(waitStatus))) {
        const int signal = WTERMSIG(waitStatus);
        const char* name = sigabbrev_np(signal);
        const char* text = strsignal(signal);
        say("the saver on monitor " + monitor + " ended by signal "
            + (name ? "SIG" + std::string(name) : std::to_string(signal)) + " ("
            + (text ? text : "unknown") + ")" + (WCOREDUMP(waitStatus) ? ", core dumped" : ""));
    }
}

} // namespace

SaverSupervisor::SaverSupervisor(
    const SaverSpawner& spawner, FanoutMonitors& monitors, SignalWatcher& signals)
    : fSpawner(spawner)
    , fMonitors(monitors)
    , fSignals(signals)
{ }

SaverSupervisor::~SaverSupervisor()
{
    for (const Saver& saver : fSavers) {
        if (saver.pidfd >= 0)
            close(saver.pidfd);
    }
}

int SaverSupervisor::Run(const std::vector<std::string>& monitors)
{
    for (const std::string& monitor : monitors) {
        if (!fStartFailed)
            Start(monitor);
    }
    while (fRunning > 0) {
        bool stop = fSignals.StopRequested() || fStartFailed;
        stop = Reap() || stop;
        // After the reaping, so that a monitor unplugged and plugged in again while its saver
        // ended gets a new one at once.
        if (fMonitors.ByName() && !fEnding && !stop)
            LookAgain();
        if (stop && !fEnding) {
            fEnding = true;
            fEndBy = Clock::now() + kEndTimeout;
            for (const Saver& saver : fSavers) {
                if (saver.pid > 0)
                    kill(saver.pid, SIGTERM);
            }
        }
        if (fRunning == 0)
            break;
        if (fEnding && Clock::now() > fEndBy)
            KillLateSavers();
        Wait();
    }
    return fStatus;
}

void SaverSupervisor::Start(const std::string& monitor)
{
    const int index = int(fSavers.size());
    const pid_t pid = fSpawner.Spawn(index, monitor, fMonitors.Described(monitor));
    if (pid < 0) {
        say("cannot start the saver for monitor " + monitor + ": " + std::strerror(errno));
        fStatus = 1;
        fStartFailed = true;
        return;
    }
    fSavers.push_back(Saver { pid, monitor, int(syscall(SYS_pidfd_open, pid, 0)) });
    fCovered.insert(monitor);
    fRunning++;
}

void SaverSupervisor::LookAgain()
{
    fMonitors.Update(false);
    const std::vector<std::string> now = fMonitors.List();
    // None at all is more likely a display going away than every monitor unplugged: the savers
    // then end by themselves.
    if (now.empty())
        return;
    for (Saver& saver : fSavers) {
        if (saver.pid > 0 && !saver.unplugged
            && std::find(now.begin(), now.end(), saver.monitor) == now.end()) {
            saver.unplugged = true;
            kill(saver.pid, SIGTERM);
        }
    }
    for (const std::string& monitor : now) {
        if (!fCovered.contains(monitor) && !fStartFailed)
            Start(monitor);
    }
}

bool SaverSupervisor::Reap()
{
    bool stop = false;
    for (Saver& saver : fSavers) {
        if (saver.pid <= 0)
            continue;
        int waitStatus = 0;
        const pid_t got = waitpid(saver.pid, &waitStatus, WNOHANG);
        if (got != saver.pid && !(got < 0 && errno == ECHILD))
            continue;
        const int saverStatus = got == saver.pid ? status_of(waitStatus) : 0;
        fStatus = std::max(fStatus, saverStatus);
        // One that had to be killed is said already.
        if (got == saver.pid
            && !(fKilled && WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL))
            say_how_it_ended(saver.monitor, waitStatus);
        saver.pid = 0;
        if (saver.pidfd >= 0)
            close(saver.pidfd);
        saver.pidfd = -1;
        fRunning--;
        // A saver whose monitor was unplugged leaves the others be; plugged in again, the monitor
        // gets a saver again.
        bool gone = saver.unplugged && saverStatus == 0;
        if (!gone && fMonitors.ByName() && !fEnding && saverStatus == 0) {
            fMonitors.Update(true);
            const std::vector<std::string> now = fMonitors.List();
            gone = std::find(now.begin(), now.end(), saver.monitor) == now.end();
        }
        if (gone)
            fCovered.erase(saver.monitor);
        else
            stop = true;
    }
    return stop;
}

void SaverSupervisor::KillLateSavers()
{
    for (const Saver& saver : fSavers) {
        if (saver.pid > 0) {
            say("the saver " + std::to_string(saver.pid) + " did not end; killed");
            kill(saver.pid, SIGKILL);
        }
    }
    fEndBy = Clock::time_point::max();
    fKilled = true;
}

void SaverSupervisor::Wait()
{
    // Without pidfds the savers are looked at kPollMs apart.
    std::vector<int> ends;
    auto until = Clock::time_point::max();
    for (const Saver& saver : fSavers) {
        if (saver.pid <= 0)
            continue;
        ends.push_back(saver.pidfd);
        if (saver.pidfd < 0)
            until = Clock::now() + std::chrono::milliseconds(kPollMs);
    }
    // A monitor plugged in or unplugged wakes it.
    if (fMonitors.ByName() && !fEnding)
        ends.push_back(fMonitors.WatchFd());
    if (fEnding)
        until = std::min(until, fEndBy);
    fSignals.WaitForStop(until, ends);
}

#include "SignalWatcher.h"

#include "PollUntil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

// Those that end the process by default, can be caught and are not faults; the real-time ones too.
constexpr int kStopSignals[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGXCPU, SIGSTKFLT };

bool any_pending(const sigset_t& set)
{
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (int signal = 1; signal < NSIG; signal++) {
        if (sigismember(&set, signal) == 1 && sigismember(&pending, signal) == 1)
            return true;
    }
    return false;
}

} // namespace

sigset_t SignalWatcher::StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals)
        sigaddset(&set, signal);
    // SIGRTMIN is past the ones the C library keeps for itself.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++)
        sigaddset(&set, signal);
    return set;
}

SignalWatcher::SignalWatcher()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, &fOldMask);
    fFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    // Without the descriptor the signals would be lost; keep their default action instead.
    if (fFd < 0)
        pthread_sigmask(SIG_SETMASK, &fOldMask, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    if (fFd < 0)
        return;
    StopRequested();
    close(fFd);
    // Unblocking with a signal pending would let it kill the process now, after a clean run;
    // then the signals stay blocked until the process exits.
    if (!any_pending(StopSignals()))
        pthread_sigmask(SIG_SETMASK, &fOldMask, nullptr);
}

bool SignalWatcher::StopRequested()
{
    if (fFd < 0)
        return false;
    signalfd_siginfo info;
    for (;;) {
        ssize_t got = read(fFd, &info, sizeof(info));
        if (got == ssize_t(sizeof(info))) {
            if (fSignal == 0)
                fSignal = int(info.ssi_signo);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    return fSignal != 0;
}

bool SignalWatcher::WaitForStop(std::chrono::steady_clock::time_point until)
{
    return WaitForStop(until, {});
}

bool SignalWatcher::WaitForStop(
    std::chrono::steady_clock::time_point until, std::span<const int> fds)
{
    if (fSignal != 0)
        return true;
    if (fFd < 0 && fds.empty()) {
        // The signals keep their default action: one ends the process, sleeping or not.
        std::this_thread::sleep_until(
            std::min(until, std::chrono::steady_clock::now() + std::chrono::seconds(1)));
        return false;
    }
    // A signal that came already makes the descriptor readable: no wait at all.
    pollfd polled[1 + kMostFds];
    polled[0] = pollfd { fFd, POLLIN, 0 };
    const size_t count = std::min(fds.size(), kMostFds);
    for (size_t i = 0; i < count; i++)
        polled[1 + i] = pollfd { fds[i], POLLIN, 0 };
    poll_until(polled, nfds_t(1 + count), until);
    return StopRequested();
}

bool SignalWatcher::EndsBySignal(int signal)
{
    return signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

void SignalWatcher::EndBy(int signal)
{
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // Blocked in every thread since the watcher was made; unblocked here, the signal raised in this
    // thread takes its default action at once.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Only if the default action did not end the process.
    _exit(128 + signal);
}

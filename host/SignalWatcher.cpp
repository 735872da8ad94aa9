#include "SignalWatcher.h"

#include <cerrno>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

SignalWatcher::SignalWatcher()
{
    sigset_t set = stop_signals();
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
    sigset_t pending;
    sigpending(&pending);
    if (!sigismember(&pending, SIGINT) && !sigismember(&pending, SIGTERM))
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

#include "WaitingChild.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

WaitingChild::WaitingChild()
    : fPid(fork())
{
    if (fPid == 0) {
        for (;;)
            pause();
    }
}

WaitingChild::~WaitingChild()
{
    if (fPid > 0) {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
}

pid_t WaitingChild::EndedPid()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return pid;
}

// Process ids for the tests of what is swept once its process is gone: one of a running process
// (a child that waits until it is killed, as it is when this goes), and one of a process that has
// just ended.
#pragma once

#include <sys/types.h>

class WaitingChild {
public:
    WaitingChild();
    ~WaitingChild();
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    pid_t Pid() const { return fPid; }

    // The id of a child that has ended and been reaped: no process has it, until the ids wrap.
    static pid_t EndedPid();

private:
    pid_t fPid;
};

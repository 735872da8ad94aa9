// A program the daemon runs (the saver, the locker), watched through a pidfd: its descriptor is
// readable once it has ended, so the poll loop learns of it without SIGCHLD or polling.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class WatchedChild {
public:
    WatchedChild() = default;
    // Ends a child still running (SIGTERM) and reaps it without waiting for it.
    ~WatchedChild();
    WatchedChild(const WatchedChild&) = delete;
    WatchedChild& operator=(const WatchedChild&) = delete;

    // Runs `argv` (argv[0] a path, or a name looked up in PATH) with every signal unblocked and
    // `extraEnv` ("NAME=value") added. `endWithParent`: the child gets SIGTERM if the daemon dies.
    // False with `error` set when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
        bool endWithParent, std::string* error);
    bool Running() const { return fPid > 0; }
    pid_t Pid() const { return fPid; }
    // Readable once the child has ended; -1 when none runs.
    int Fd() const { return fPidFd; }
    // After Fd() became readable: reaps the child and returns its wait status.
    int Reap();
    void Signal(int signal);

    // "exited with status 3", "was killed by SIGSEGV", ... for a one-line log.
    static std::string Describe(int waitStatus);

private:
    pid_t fPid = -1;
    int fPidFd = -1;
};

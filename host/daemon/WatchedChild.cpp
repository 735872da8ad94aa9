#include "WatchedChild.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A child's exit status when exec fails, as the shell's.
constexpr int kExecFailed = 127;

} // namespace

WatchedChild::~WatchedChild()
{
    if (fPid > 0) {
        kill(fPid, SIGTERM);
        // Not waited for: one that takes its time is init's to reap once the daemon is gone.
        waitpid(fPid, nullptr, WNOHANG);
    }
    if (fPidFd >= 0)
        close(fPidFd);
}

bool WatchedChild::Start(const std::vector<std::string>& argv,
    const std::vector<std::string>& extraEnv, bool endWithParent, std::string* error)
{
    if (argv.empty()) {
        *error = "no program to run";
        return false;
    }
    // Made before the fork: between fork and exec only async-signal-safe calls are allowed.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    std::vector<std::string> environment(extraEnv);
    for (char** variable = environ; *variable != nullptr; variable++) {
        const std::string entry = *variable;
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || entry.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    sigset_t none;
    sigemptyset(&none);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        if (endWithParent) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
        }
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        environ = envp.data();
        execvp(args[0], args.data());
        _exit(kExecFailed);
    }
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        *error = std::string("cannot watch ") + argv[0] + ": " + std::strerror(errno);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    fPid = pid;
    fPidFd = fd;
    return true;
}

int WatchedChild::Reap()
{
    int status = 0;
    if (fPid > 0) {
        while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) { }
    }
    if (fPidFd >= 0)
        close(fPidFd);
    fPid = -1;
    fPidFd = -1;
    return status;
}

void WatchedChild::Signal(int signal)
{
    if (fPid > 0)
        kill(fPid, signal);
}

std::string WatchedChild::Describe(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        if (WEXITSTATUS(waitStatus) == kExecFailed)
            return "could not be run";
        return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
    }
    if (WIFSIGNALED(waitStatus)) {
        const char* name = sigabbrev_np(WTERMSIG(waitStatus));
        return std::string("was killed by ")
            + (name ? "SIG" + std::string(name) : "signal " + std::to_string(WTERMSIG(waitStatus)));
    }
    return "ended";
}

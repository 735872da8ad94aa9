// Runs a program as a child process for tests: arguments, environment changes for the child only,
// stdout and stderr captured in files, optional file-size and memory limits or another user,
// descriptors handed on, signals, and a wait that gives up (and kills) after a timeout.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ChildResult {
    // The exit status, or -1 when the child ended by a signal, timed out or did not start.
    int exitStatus = -1;
    int termSignal = 0;
    bool timedOut = false;
    std::string out;
    // What the child wrote to stderr, or why it could not start.
    std::string err;
};

class ChildProcess {
public:
    // Captured output goes into `folder`, under names unique to this object; with no folder the
    // child's output is thrown away.
    explicit ChildProcess(std::string folder = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Variables to set (a value) or remove (nullopt) on top of this process's environment.
    void SetEnv(const std::string& name, std::optional<std::string> value);
    // RLIMIT_FSIZE for the child, with SIGXFSZ ignored so that writes fail with EFBIG.
    void LimitFileSize(size_t bytes) { fFileSizeLimit = bytes; }
    // RLIMIT_AS for the child (`ulimit -v`): allocations beyond it fail.
    void LimitAddressSpace(size_t bytes) { fAddressSpaceLimit = bytes; }
    // The child drops to this user and group (and no others) before it runs the program; for tests
    // run as root, whom file permissions do not stop.
    void RunAs(uid_t uid, gid_t gid) { fUser = std::make_pair(uid, gid); }
    // This process's `fd` becomes the child's `childFd` (open across exec), e.g. for a program told
    // to report on a descriptor.
    void PassDescriptor(int fd, int childFd) { fPassed.emplace_back(fd, childFd); }

    // `program` is a path, or a bare name looked up in $PATH. False when it cannot be started;
    // StartError() and Wait() then say why.
    bool Start(const std::string& program, const std::vector<std::string>& args);
    const std::string& StartError() const { return fStartError; }
    // Where its stderr goes, to read while it runs.
    const std::string& ErrPath() const { return fErrPath; }
    pid_t Pid() const { return fPid; }
    // Whether it is still running (reaps it when it has ended).
    bool Running();
    void Signal(int signal);
    // Waits for the end; past the timeout, kills it and reports timedOut.
    ChildResult Wait(double timeoutSeconds = 20);

private:
    std::string fOutPath;
    std::string fErrPath;
    std::map<std::string, std::optional<std::string>> fEnv;
    std::optional<size_t> fFileSizeLimit;
    std::optional<size_t> fAddressSpaceLimit;
    std::optional<std::pair<uid_t, gid_t>> fUser;
    std::vector<std::pair<int, int>> fPassed;
    std::string fStartError;
    pid_t fPid = -1;
    bool fReaped = false;
    int fStatus = 0;
};

// Start, then Wait.
ChildResult run_child(const std::string& folder, const std::string& program,
    const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& env = {}, double timeoutSeconds = 20);

// Whether `program` (a bare name) is found in $PATH.
bool program_in_path(const std::string& program);

/*
 * Start gathers the path, environment, arguments, descriptors and limits in the parent, then
 * forks; the child only applies them and calls execve. A close-on-exec pipe carries a failed step
 * back, so Start returns true only once the program has replaced the child. Running reaps the
 * child without blocking, and Wait polls it until the end or the deadline, then turns the raw
 * status and the captured files into a ChildResult. The fields fPid and fReaped guard each kill
 * and wait: a reaped pid may already belong to another process.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::atomic<int> gCounter { 0 };

// A file that is missing or cannot be opened gives an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `program` itself when it names a path, else where $PATH has it; empty when it has not.
std::string find_program(const std::string& program)
{
    // A name with a slash is not checked here; if it is wrong, execve fails in the child and the
    // report pipe brings the reason back.
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/bin:/usr/bin" (13 characters) start goes 0, 5, 14, and 14 ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string candidate = list.substr(start, end - start) + "/" + program;
        struct stat info { };
        // An empty entry, as between the colons of "/bin::/usr/bin", is skipped. The regular-file
        // test is needed because directories can pass X_OK too.
        if (end > start && stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// A descriptor of this process, closed with the object.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    // Takes `opened` over, moved to `floor` or above so that handing on descriptors in the child
    // cannot overwrite it.
    bool Take(int opened, int floor)
    {
        // F_DUPFD_CLOEXEC picks the lowest free number from floor upwards: with floor 6,
        // descriptor 4 becomes 6, or 7 if 6 is in use. A failed open (-1) passes through and makes
        // Take return false.
        if (opened >= 0 && opened < floor) {
            int moved = fcntl(opened, F_DUPFD_CLOEXEC, floor);
            close(opened);
            opened = moved;
        }
        fd = opened;
        return fd >= 0;
    }
};

// What the child sends back through the report pipe when it cannot run the program.
struct Failure {
    // Only the pointer crosses the pipe. It is valid in the parent because the child is a forked
    // copy, where the string literals have the same addresses.
    const char* step;
    int error;
};

} // namespace

ChildProcess::ChildProcess(std::string folder)
{
    if (folder.empty())
        return;
    // The pid separates test processes running at once, the counter the objects within one:
    // child-812-0, child-812-1.
    std::string base
        = folder + "/child-" + std::to_string(getpid()) + "-" + std::to_string(gCounter++);
    fOutPath = base + ".out";
    fErrPath = base + ".err";
}

ChildProcess::~ChildProcess()
{
    // SIGKILL cannot be caught or ignored, so the wait that follows does not hang on a stubborn
    // child; without it a zombie would stay behind.
    if (fPid > 0 && !fReaped) {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
}

void ChildProcess::SetEnv(const std::string& name, std::optional<std::string> value)
{
    // A nullopt is stored too, as the order to remove the variable when Start builds the
    // environment.
    fEnv[name] = std::move(value);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args)
{
    // With fPid at -1 after a failed start, Running, Signal and Wait touch no process.
    fPid = -1;
    fReaped = false;
    fStatus = 0;
    fStartError.clear();
    auto fail = [&](const char* step, int error) {
        fStartError = "cannot start " + program + " (" + step + "): " + std::strerror(error);
        return false;
    };

    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::string path = find_program(program);
    if (path.empty())
        return fail("not in PATH", ENOENT);

    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; entry++) {
        const char* equals = std::strchr(*entry, '=');
        // The split is at the first equals sign, so "OPTS=a=b" gives the name OPTS and the value
        // "a=b".
        if (equals != nullptr)
            merged[std::string(*entry, size_t(equals - *entry))] = equals + 1;
    }
    for (const auto& [name, value] : fEnv) {
        if (value)
            merged[name] = *value;
        else
            merged.erase(name);
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : merged)
        envStrings.push_back(name + "=" + value);
    // The pointers are taken only once envStrings is complete, since a growing vector moves its
    // strings and would leave them dangling.
    std::vector<char*> envp;
    for (std::string& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The program sees its name as the caller gave it in argv[0], not the path found for it.
    std::vector<std::string> argStrings { program };
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The floor lies above 0, 1, 2 and each target number: passing something on as 5 gives floor
    // 6, so no dup2 in the child can land on the descriptors opened below.
    int floor = 3;
    for (const auto& [fd, childFd] : fPassed)
        floor = std::max(floor, childFd + 1);
    const int outFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    Descriptor input, output, errors, reportRead, reportWrite;
    if (!input.Take(open("/dev/null", O_RDONLY | O_CLOEXEC), floor)
        || !output.Take(
            fOutPath.empty() ? open("/dev/null", outFlags) : open(fOutPath.c_str(), outFlags, 0644),
            floor)
        || !errors.Take(
            fErrPath.empty() ? open("/dev/null", outFlags) : open(fErrPath.c_str(), outFlags, 0644),
            floor))
        return fail("output files", errno);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return fail("pipe", errno);
    // The read end needs no floor: only the parent reads it, and the child may overwrite its own
    // copy.
    reportRead.Take(report[0], 0);
    if (!reportWrite.Take(report[1], floor))
        return fail("pipe", errno);
    rlimit limit {};
    if (fFileSizeLimit)
        limit.rlim_cur = limit.rlim_max = *fFileSizeLimit;
    rlimit space {};
    if (fAddressSpaceLimit)
        space.rlim_cur = space.rlim_max = *fAddressSpaceLimit;

    pid_t pid = fork();
    if (pid < 0)
        return fail("fork", errno);
    if (pid == 0) {
        auto die = [&](const char* step) {
            Failure failure { step, errno };
            ssize_t ignored = write(reportWrite.fd, &failure, sizeof(failure));
            (void)ignored;
            // _exit skips the destructors, exit handlers and stdio buffers copied from the parent,
            // which would otherwise run or be flushed twice.
            _exit(127);
        };
        // The copies made by dup2 do not inherit close-on-exec, so they stay open in the program
        // while the originals close.
        if (dup2(input.fd, 0) < 0 || dup2(output.fd, 1) < 0 || dup2(errors.fd, 2) < 0)
            die("output files");
        for (const auto& [fd, childFd] : fPassed) {
            // dup2 onto another number clears close-on-exec there; onto the same it does not.
            if (fd == childFd ? fcntl(fd, F_SETFD, 0) < 0 : dup2(fd, childFd) < 0)
                die("passing a descriptor");
        }
        // The test runner may block or ignore signals; the child starts from the defaults.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The calls for SIGKILL and SIGSTOP fail, which does no harm as those always have their
        // default action.
        for (int number = 1; number < NSIG; number++)
            signal(number, SIG_DFL);
        if (fFileSizeLimit) {
            // This has to follow the loop above, which would reset it; an ignored signal stays
            // ignored across exec.
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                die("file size limit");
        }
        if (fAddressSpaceLimit && setrlimit(RLIMIT_AS, &space) != 0)
            die("address space limit");
        // The order matters: after setuid the process no longer has the privilege to change its
        // groups.
        if (fUser
            && (setgroups(0, nullptr) != 0 || setgid(fUser->second) != 0
                || setuid(fUser->first) != 0))
            die("changing user");
        execve(path.c_str(), argv.data(), envp.data());
        die("exec");
    }

    // The report pipe closes unread when exec succeeds.
    close(reportWrite.fd);
    // Otherwise the destructor would close the number again, when it might already stand for
    // another file. The close itself is needed too: while the parent held a write end, the read
    // below would never see the end of the pipe.
    reportWrite.fd = -1;
    Failure failure {};
    ssize_t got;
    do
        got = read(reportRead.fd, &failure, sizeof(failure));
    while (got < 0 && errno == EINTR);
    // A whole Failure means the program never ran, and the child is reaped here. A successful exec
    // gives 0 bytes instead.
    if (got == ssize_t(sizeof(failure))) {
        waitpid(pid, nullptr, 0);
        return fail(failure.step, failure.error);
    }
    fPid = pid;
    return true;
}

bool ChildProcess::Running()
{
    if (fPid <= 0 || fReaped)
        return false;
    // WNOHANG returns 0 while the child runs. An interrupted call also counts as running, so the
    // next poll asks again.
    pid_t done = waitpid(fPid, &fStatus, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR))
        return true;
    if (done < 0)
        fStatus = -1; // reaped elsewhere: how it ended is not known
    fReaped = true;
    return false;
}

void ChildProcess::Signal(int signal)
{
    if (fPid > 0 && !fReaped)
        kill(fPid, signal);
}

ChildResult ChildProcess::Wait(double timeoutSeconds)
{
    ChildResult result;
    if (fPid > 0) {
        auto deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(timeoutSeconds));
        // The end is noticed within about 5 ms. A child still running at the deadline is killed
        // and reaped here, and its exitStatus and termSignal keep their defaults.
        while (Running()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                result.timedOut = true;
                kill(fPid, SIGKILL);
                waitpid(fPid, &fStatus, 0);
                fReaped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!result.timedOut && fStatus != -1) {
            if (WIFEXITED(fStatus))
                result.exitStatus = WEXITSTATUS(fStatus);
            else if (WIFSIGNALED(fStatus))
                result.termSignal = WTERMSIG(fStatus);
        }
    }
    // The files are read after the child is gone, so what it wrote before a timeout is included.
    if (!fOutPath.empty()) {
        result.out = slurp(fOutPath);
        result.err = slurp(fErrPath);
    }
    if (!fStartError.empty())
        result.err = fStartError + "\n";
    return result;
}

ChildResult run_child(const std::string& folder, const std::string& program,
    const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& env, double timeoutSeconds)
{
    ChildProcess child(folder);
    for (const auto& [name, value] : env)
        child.SetEnv(name, value);
    // The result can be ignored: after a failed start Wait returns at once, with the reason in
    // err.
    child.Start(program, args);
    return child.Wait(timeoutSeconds);
}

bool program_in_path(const std::string& program)
{
    // Names with a slash are refused first, because find_program returns them unchecked.
    return program.find('/') == std::string::npos && !find_program(program).empty();
}

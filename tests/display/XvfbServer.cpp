#include "XvfbServer.h"

#include "TestDeadline.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The descriptor number the server writes its display number to.
constexpr int kChildFd = 100;
constexpr int kStartTimeoutMs = int(std::chrono::milliseconds(test_deadline::kServerStart).count());
constexpr double kStopTimeoutSeconds = 2;

} // namespace

bool XvfbServer::Available()
{
    return program_in_path("Xvfb");
}

XvfbServer::XvfbServer(std::vector<std::string> arguments)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fError = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    std::vector<std::string> args { "-displayfd", std::to_string(kChildFd), "-nolisten", "tcp" };
    args.insert(args.end(), arguments.begin(), arguments.end());
    fServer.PassDescriptor(fds[1], kChildFd);
    bool started = fServer.Start("Xvfb", args);
    // With this copy of the write end open, read() would never report end of file when Xvfb dies
    // before writing.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        fError = fServer.StartError();
        return;
    }

    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (number.find('\n') == std::string::npos) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) {
            fError = "Xvfb did not report a display";
            break;
        }
        pollfd p { fds[0], POLLIN, 0 };
        // A timeout or an interrupted poll goes back to the top, where the deadline ends the loop.
        if (poll(&p, 1, left) <= 0)
            continue;
        char buffer[32];
        ssize_t got = read(fds[0], buffer, sizeof(buffer));
        if (got <= 0) {
            fError = "Xvfb ended before reporting a display";
            break;
        }
        number.append(buffer, size_t(got));
    }
    close(fds[0]);
    // "7\n" gives ":7". The number may come in pieces, so the loop reads on until the newline.
    if (fError.empty())
        fName = ":" + number.substr(0, number.find('\n'));
}

XvfbServer::~XvfbServer()
{
    // Asked first, so that it removes its lock and socket; killed if it does not end in time.
    if (!fServer.Running())
        return;
    fServer.Signal(SIGTERM);
    fServer.Wait(kStopTimeoutSeconds);
}

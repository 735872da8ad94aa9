#include "ControlClient.h"

#include "ControlServer.h"
#include "say.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A daemon answers from its loop at once; one that does not within this is stuck.
constexpr int kAnswerTimeoutMs = 5000;

} // namespace

int ControlClient::Run(const std::string& request)
{
    std::string why;
    const std::string path = ControlServer::SocketPath(&why);
    if (path.empty()) {
        say(why);
        return 1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        say("no daemon is running in this session (" + path + ": " + std::strerror(errno) + ")");
        if (fd >= 0)
            close(fd);
        return 1;
    }
    const std::string line = request + "\n";
    std::string answer;
    bool failed = send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0;
    while (!failed) {
        pollfd wait { fd, POLLIN, 0 };
        if (poll(&wait, 1, kAnswerTimeoutMs) <= 0) {
            failed = true;
            break;
        }
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, size_t(got));
    }
    close(fd);
    // The answer's first line: "ok", or "error: why".
    const std::string::size_type end = answer.find('\n');
    const std::string first = answer.substr(0, end);
    if (failed || answer.empty()) {
        say("the daemon did not answer (" + path + ")");
        return 1;
    }
    if (first != "ok") {
        say(first.rfind("error: ", 0) == 0 ? first.substr(7) : first);
        return 1;
    }
    if (end != std::string::npos)
        std::fputs(answer.substr(end + 1).c_str(), stdout);
    return 0;
}

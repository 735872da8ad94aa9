#include "ControlServer.h"

#include "say.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A request is a word; anything longer is not one of ours.
constexpr size_t kMaxRequest = 256;

std::string session_name()
{
    // One daemon per graphical session: the display names the session.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string name;
    if (wayland != nullptr && wayland[0] != '\0')
        name = wayland;
    else if (const char* x = std::getenv("DISPLAY"); x != nullptr && x[0] != '\0')
        name = std::string("x11") + x;
    else
        name = "none";
    for (char& c : name) {
        if (c == '/' || c == ':')
            c = '-';
    }
    return name;
}

} // namespace

std::string ControlServer::SocketPath(std::string* why)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') {
        *why = "XDG_RUNTIME_DIR is not set: no place for the daemon's socket";
        return std::string();
    }
    std::string path = std::string(runtime) + "/saverhost-" + session_name() + ".socket";
    if (path.size() >= sizeof(sockaddr_un {}.sun_path)) {
        *why = "the daemon's socket path is too long: " + path;
        return std::string();
    }
    return path;
}

ControlServer::ControlServer(PollLoop& loop, Handler handler)
    : fLoop(loop)
    , fHandler(std::move(handler))
{ }

ControlServer::~ControlServer()
{
    for (Client& client : fClients) {
        fLoop.Remove(client.sourceId);
        close(client.fd);
    }
    if (fListenFd >= 0) {
        fLoop.Remove(fSourceId);
        close(fListenFd);
        unlink(fPath.c_str());
    }
    if (fLockFd >= 0) {
        unlink(fLockPath.c_str());
        close(fLockFd);
    }
}

bool ControlServer::Open(std::string* why, pid_t* runningPid)
{
    *runningPid = 0;
    fPath = SocketPath(why);
    if (fPath.empty())
        return false;
    fLockPath = fPath.substr(0, fPath.size() - std::strlen(".socket")) + ".pid";
    fLockFd = open(fLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fLockFd < 0) {
        *why = fLockPath + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fLockFd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        ssize_t got = pread(fLockFd, text, sizeof text - 1, 0);
        *runningPid = got > 0 ? pid_t(std::atoi(text)) : 0;
        close(fLockFd);
        fLockFd = -1;
        *why = "already running (pid " + std::to_string(*runningPid) + ")";
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fLockFd, 0) != 0 || pwrite(fLockFd, pid.data(), pid.size(), 0) < 0) {
        *why = fLockPath + ": " + std::strerror(errno);
        return false;
    }

    // Under the lock, a socket left by a daemon that died is stale.
    unlink(fPath.c_str());
    fListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, fPath.c_str(), sizeof address.sun_path - 1);
    // Made 0600 from the start: no moment when another user could connect.
    const mode_t mask = umask(0177);
    const bool bound = fListenFd >= 0
        && bind(fListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(mask);
    if (!bound || listen(fListenFd, 8) != 0) {
        *why = fPath + ": " + std::strerror(errno);
        if (fListenFd >= 0)
            close(fListenFd);
        fListenFd = -1;
        return false;
    }
    fSourceId = fLoop.Add(PollLoop::Source { [this] { return fListenFd; },
        [] { return short(POLLIN); }, nullptr, [this](short) { Accept(); } });
    return true;
}

void ControlServer::Accept()
{
    const int fd = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    ucred peer {};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        say("refused a request from user " + std::to_string(peer.uid) + " (pid "
            + std::to_string(peer.pid) + "): only user " + std::to_string(getuid()) + " may ask");
        close(fd);
        return;
    }
    const int id = fLoop.Add(PollLoop::Source { [fd] { return fd; }, [] { return short(POLLIN); },
        nullptr, [this, fd](short revents) { Serve(fd, revents); } });
    fClients.push_back(Client { fd, id, {} });
}

void ControlServer::Serve(int fd, short revents)
{
    auto client = std::find_if(
        fClients.begin(), fClients.end(), [fd](const Client& c) { return c.fd == fd; });
    if (client == fClients.end())
        return;
    char buffer[kMaxRequest];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    bool done = got <= 0;
    if (got > 0) {
        client->request.append(buffer, size_t(got));
        const std::string::size_type end = client->request.find('\n');
        if (end != std::string::npos) {
            // The answer fits the socket's buffer: written at once, never waited for.
            const std::string answer = fHandler(client->request.substr(0, end));
            if (send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) { }
            done = true;
        } else if (client->request.size() > kMaxRequest) {
            done = true;
        }
    }
    if (done) {
        fLoop.Remove(client->sourceId);
        close(fd);
        fClients.erase(client);
    }
}

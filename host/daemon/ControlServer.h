// The daemon's door for `saverhost activate|deactivate|lock|status`: a Unix socket in
// $XDG_RUNTIME_DIR, mode 0600, that answers only peers of the daemon's own user (SO_PEERCRED).
// A request is one line, the answer some lines, then the connection closes.
//
// Beside it, a lock file holds the daemon's pid under an exclusive lock for as long as it runs,
// so that a second daemon of the same session knows of the first.
#pragma once

#include "PollLoop.h"

#include <functional>
#include <string>
#include <sys/types.h>

class ControlServer {
public:
    // The answer to a request's line ("status").
    using Handler = std::function<std::string(const std::string& request)>;

    // $XDG_RUNTIME_DIR/saverhost-<display>.socket; empty with `why` set when there is no runtime
    // folder.
    static std::string SocketPath(std::string* why);

    ControlServer(PollLoop& loop, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Takes the lock and listens. False with `why` set: "already running (pid N)", or why the
    // socket could not be made; `runningPid` gets N (else 0).
    bool Open(std::string* why, pid_t* runningPid);

private:
    void Accept();
    void Serve(int fd, short revents);

    PollLoop& fLoop;
    Handler fHandler;
    std::string fPath;
    std::string fLockPath;
    int fLockFd = -1;
    int fListenFd = -1;
    int fSourceId = 0;
    struct Client {
        int fd;
        int sourceId;
        std::string request;
    };
    std::vector<Client> fClients;
};

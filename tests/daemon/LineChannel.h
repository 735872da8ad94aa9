// Lines over one descriptor, for a test that talks with a process of its own: what came is read
// when the test's poll says so (Fd, Events, TimeoutMs, Dispatch, as the daemon's doors offer), or
// waited for on its own.
#pragma once

#include "storage/UniqueFd.h"

#include <deque>
#include <optional>
#include <string>

class LineChannel {
public:
    explicit LineChannel(int fd)
        : fFd(fd)
    { }

    int Fd() const { return fFd.Get(); }
    short Events() const;
    int TimeoutMs() const { return -1; }
    void Dispatch();

    void Send(const std::string& line);
    std::optional<std::string> Take();
    bool Closed() const { return fClosed; }
    // Waits for a line on this descriptor alone; empty at the end or past `seconds`.
    std::string WaitLine(double seconds);

private:
    UniqueFd fFd;
    std::string fPartial;
    std::deque<std::string> fLines;
    bool fClosed = false;
};

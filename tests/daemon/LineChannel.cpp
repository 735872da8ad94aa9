#include "LineChannel.h"

#include <chrono>
#include <poll.h>
#include <unistd.h>

short LineChannel::Events() const
{
    return fClosed ? 0 : POLLIN;
}

void LineChannel::Dispatch()
{
    char buffer[512];
    ssize_t got = read(fFd.Get(), buffer, sizeof(buffer));
    if (got <= 0) {
        fClosed = true;
        return;
    }
    fPartial.append(buffer, size_t(got));
    for (size_t end; (end = fPartial.find('\n')) != std::string::npos;) {
        fLines.push_back(fPartial.substr(0, end));
        fPartial.erase(0, end + 1);
    }
}

void LineChannel::Send(const std::string& line)
{
    std::string text = line + "\n";
    if (write(fFd.Get(), text.data(), text.size()) != ssize_t(text.size()))
        fClosed = true;
}

std::optional<std::string> LineChannel::Take()
{
    if (fLines.empty())
        return std::nullopt;
    std::string line = fLines.front();
    fLines.pop_front();
    return line;
}

std::string LineChannel::WaitLine(double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (fLines.empty() && !fClosed) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p { fFd.Get(), POLLIN, 0 };
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) == 0)
            return {};
        if (p.revents)
            Dispatch();
    }
    return Take().value_or("");
}

#include "Pump.h"

#include <algorithm>
#include <poll.h>

bool Pump::Until(const std::function<bool()>& done, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return false;
        int wait = int(left);
        std::vector<pollfd> fds;
        for (const Source& source : fSources) {
            fds.push_back({ source.fd(), source.events(), 0 });
            int timeout = source.timeoutMs();
            if (timeout >= 0)
                wait = std::min(wait, timeout);
        }
        if (poll(fds.data(), fds.size(), wait) < 0)
            return false;
        for (size_t i = 0; i < fSources.size(); i++) {
            if (fds[i].revents || fSources[i].timeoutMs() == 0)
                fSources[i].dispatch();
        }
    }
    return true;
}

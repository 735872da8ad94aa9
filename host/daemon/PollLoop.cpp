#include "PollLoop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>

int PollLoop::Add(Source source)
{
    const int id = fNextId++;
    fEntries.push_back(std::make_shared<Entry>(Entry { id, std::move(source) }));
    return id;
}

void PollLoop::Remove(int id)
{
    std::erase_if(fEntries, [id](const std::shared_ptr<Entry>& entry) { return entry->id == id; });
}

bool PollLoop::RunOnce()
{
    // A dispatch may change the list: work on a copy of this round's.
    const std::vector<std::shared_ptr<Entry>> round = fEntries;
    std::vector<pollfd> fds;
    std::vector<int> deadlines;
    int wait = -1;
    for (const std::shared_ptr<Entry>& entry : round) {
        const int timeout = entry->source.timeoutMs ? entry->source.timeoutMs() : -1;
        deadlines.push_back(timeout);
        if (timeout >= 0)
            wait = wait < 0 ? timeout : std::min(wait, timeout);
        fds.push_back(pollfd { entry->source.fd(), entry->source.events(), 0 });
    }
    const auto before = std::chrono::steady_clock::now();
    int ready = poll(fds.data(), fds.size(), wait);
    if (ready < 0)
        return errno == EINTR;
    const int waited = int(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - before)
                               .count());
    for (size_t i = 0; i < round.size(); i++) {
        const bool timedOut = deadlines[i] >= 0 && waited >= deadlines[i];
        if (fds[i].revents == 0 && !timedOut)
            continue;
        // Removed by an earlier dispatch of this round.
        if (std::find(fEntries.begin(), fEntries.end(), round[i]) == fEntries.end())
            continue;
        round[i]->source.dispatch(fds[i].revents);
        if (fQuit)
            break;
    }
    return true;
}

bool PollLoop::Run()
{
    fQuit = false;
    while (!fQuit) {
        if (!RunOnce())
            return false;
    }
    return true;
}

// The daemon's one event loop: a poll over every descriptor it watches (the compositor or X
// server, signals, its timer, the control socket, its children, the session bus), no thread and
// no wake-up between events. A source says which descriptor, which events and how long it may
// wait at most (-1: for ever), and is dispatched when its descriptor is ready or its time is up.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class PollLoop {
public:
    struct Source {
        std::function<int()> fd;
        std::function<short()> events;
        // Asked again before every wait: -1 for no time limit.
        std::function<int()> timeoutMs;
        // `revents` are poll's, 0 when the time ran out.
        std::function<void(short revents)> dispatch;
    };

    // A source made of an object with Fd(), Events(), TimeoutMs() and Dispatch(), such as the
    // session bus's services.
    template <typename T> static Source Of(T& object)
    {
        return Source { [&object] { return object.Fd(); }, [&object] { return object.Events(); },
            [&object] { return object.TimeoutMs(); }, [&object](short) { object.Dispatch(); } };
    }

    // Returns an id for Remove. A source may be added or removed from within a dispatch.
    int Add(Source source);
    void Remove(int id);

    // Waits once and dispatches what is ready. False when poll failed (errno says why).
    bool RunOnce();
    // Rounds of RunOnce until Quit().
    bool Run();
    void Quit() { fQuit = true; }

private:
    struct Entry {
        int id;
        Source source;
    };
    std::vector<std::shared_ptr<Entry>> fEntries;
    int fNextId = 1;
    bool fQuit = false;
};

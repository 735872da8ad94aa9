// The test's stand-in for the daemon's poll loop: one poll over the bus doors under test and the
// channels to the test's own processes, until a condition holds. What it polls must outlive it.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

class Pump {
public:
    template <typename T> void Add(T& object)
    {
        fSources.push_back(
            { [&object] { return object.Fd(); }, [&object] { return object.Events(); },
                [&object] { return object.TimeoutMs(); }, [&object] { object.Dispatch(); } });
    }

    // False when `done` did not come true within `seconds`.
    bool Until(const std::function<bool()>& done, double seconds = 20);

private:
    struct Source {
        std::function<int()> fd;
        std::function<short()> events;
        std::function<int()> timeoutMs;
        std::function<void()> dispatch;
    };
    std::vector<Source> fSources;
};

// A DaemonControl that records what the bus doors ask of it, with an answer the test sets, and
// tells its observer when the saver "starts" or "ends", as the daemon does.
#pragma once

#include "daemon/DaemonControl.h"

#include <functional>
#include <vector>

class FakeDaemonControl : public saverhost::DaemonControl {
public:
    bool Active() const override { return active; }
    std::chrono::seconds ActiveTime() const override { return activeTime; }
    std::chrono::seconds SessionIdleTime() const override { return idleTime; }
    void SetActive(bool value) override
    {
        setActiveCalls.push_back(value);
        Show(value);
    }
    void Lock() override { locks++; }
    void SimulateActivity() override { activities++; }
    void SetInhibitors(std::vector<saverhost::Inhibitor> list) override
    {
        inhibitors = std::move(list);
        inhibitorUpdates++;
    }
    void LockBeforeSleep(std::function<void()> done) override { sleepLocks.push_back(done); }

    // The saver starts or ends.
    void Show(bool value)
    {
        if (value == active)
            return;
        active = value;
        if (observer)
            observer->ActiveChanged(value);
    }

    saverhost::DaemonObserver* observer = nullptr;
    bool active = false;
    std::chrono::seconds activeTime { 0 };
    std::chrono::seconds idleTime { 0 };
    std::vector<bool> setActiveCalls;
    int locks = 0;
    int activities = 0;
    std::vector<saverhost::Inhibitor> inhibitors;
    int inhibitorUpdates = 0;
    std::vector<std::function<void()>> sleepLocks;
};

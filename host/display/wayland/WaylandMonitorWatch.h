// A Wayland compositor's outputs for --all-monitors, by name, kept up to date on a connection of
// its own: an output plugged in while the savers run is announced (Added), and one unplugged is
// known to be gone when its saver ends, so that the savers on the other outputs go on.
#pragma once

#include "display/MonitorWatch.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class WaylandConnection;

class WaylandMonitorWatch : public MonitorWatch {
public:
    // Null with `error` set when the compositor cannot be reached.
    static std::unique_ptr<MonitorWatch> Create(std::string* error);
    ~WaylandMonitorWatch() override;

    std::vector<std::string> Added() override;
    bool Gone(const std::string& monitor) override;
    bool Lost() override;

private:
    explicit WaylandMonitorWatch(std::unique_ptr<WaylandConnection> connection);
    // The outputs' names (or numbers, for a compositor that names none) not handed out yet.
    std::vector<std::string> Unseen();

    std::unique_ptr<WaylandConnection> fConnection;
    std::set<std::string> fSeen;
};

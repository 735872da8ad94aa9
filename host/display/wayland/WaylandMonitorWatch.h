// The compositor's outputs, watched on a connection of its own: the registry says when one is
// plugged in or unplugged, which makes the connection's fd readable.
#pragma once

#include "display/MonitorWatch.h"

#include <memory>

class WaylandConnection;

class WaylandMonitorWatch : public MonitorWatch {
public:
    // Connected, with the outputs there now; null with `error` set when the compositor cannot be
    // reached.
    static std::unique_ptr<MonitorWatch> Open(std::string* error);

    explicit WaylandMonitorWatch(std::unique_ptr<WaylandConnection> connection);
    ~WaylandMonitorWatch() override;

    int Fd() const override;
    bool Update(bool sync) override;
    // Each output by name, at its logical place and size.
    status_t List(std::vector<MonitorGeometry>* monitors, std::string* error) const override;

private:
    std::unique_ptr<WaylandConnection> fConnection;
};

// The X server's monitors, watched on a connection of its own: RandR says when an output is
// plugged in or unplugged or a CRTC changes, and the server tells the root window's listeners
// (a ConfigureNotify) when its monitors are set or deleted (`xrandr --setmonitor`); either makes
// the connection's fd readable, and the monitors are listed again.
#pragma once

#include "display/MonitorWatch.h"

#include <memory>

class X11Connection;

class X11MonitorWatch : public MonitorWatch {
public:
    // Connected and listening, with the monitors there now; null with `error` set when the
    // server cannot be reached.
    static std::unique_ptr<MonitorWatch> Open(std::string* error);

    explicit X11MonitorWatch(std::unique_ptr<X11Connection> connection);
    ~X11MonitorWatch() override;

    int Fd() const override;
    bool Update(bool sync) override;
    // Each monitor by its RandR name, at its place and size.
    status_t List(std::vector<MonitorGeometry>* monitors, std::string* error) const override;

private:
    void ListNow();

    std::unique_ptr<X11Connection> fConnection;
    std::vector<MonitorGeometry> fMonitors;
};

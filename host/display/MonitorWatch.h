// The monitors of a display, for a saver on each (--all-monitors), and how they change while the
// savers run. Each monitor is written as --monitor takes it: a number ("1") where the display
// counts them, a name ("HDMI-A-1") where it names them. This base is a fixed list; a display
// whose outputs come and go (Wayland) says so through Added and Gone.
#pragma once

#include <string>
#include <utility>
#include <vector>

class MonitorWatch {
public:
    explicit MonitorWatch(std::vector<std::string> monitors = {})
        : fMonitors(std::move(monitors))
    { }
    virtual ~MonitorWatch() = default;
    MonitorWatch(const MonitorWatch&) = delete;
    MonitorWatch& operator=(const MonitorWatch&) = delete;

    // The monitors there are at the start, in the display's order.
    const std::vector<std::string>& Monitors() const { return fMonitors; }
    // Monitors that came since the last call (plugged in while the savers run); never blocks.
    virtual std::vector<std::string> Added() { return {}; }
    // Whether `monitor` has gone away: its saver ended for that, and the others go on.
    virtual bool Gone(const std::string& monitor) { return false; }
    // The display itself went away: every saver ends.
    virtual bool Lost() { return false; }

protected:
    std::vector<std::string> fMonitors;
};

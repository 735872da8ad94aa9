// The monitors --all-monitors covers: the chosen driver's list, as --monitor takes them. A
// compositor's outputs come and go with their names (a monitor plugged in, unplugged): its savers
// are told the name, and the list may be looked at again while they run; elsewhere they are told
// the number.
#pragma once

#include "display/DisplayDriver.h"

#include <map>
#include <string>
#include <vector>

class FanoutMonitors {
public:
    explicit FanoutMonitors(const DisplayDriver& driver);

    // Whether the monitors are told by name, and come and go while the savers run.
    bool ByName() const { return fByName; }
    // The monitors now; empty when there are none (or the driver lists none).
    std::vector<std::string> List();
    // A monitor's kMonitor value (ToldMonitor), as the last List() that had it gave it.
    std::string Described(const std::string& monitor) const;

private:
    const DisplayDriver& fDriver;
    bool fByName = false;
    std::map<std::string, std::string> fDescribed;
};

// The monitors --all-monitors covers: the chosen driver's list, as --monitor takes them. Where the
// driver can watch them (a compositor's outputs, an X server's RandR monitors), they come and go
// with their names (a monitor plugged in, unplugged): the savers are told the name, and the
// monitors are watched on a connection of their own while the savers run. A monitor without a
// name, and every monitor elsewhere, is told by its number.
#pragma once

#include "display/DisplayDriver.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class FanoutMonitors {
public:
    explicit FanoutMonitors(const DisplayDriver& driver);
    ~FanoutMonitors();

    // Whether the monitors are told by name, and come and go while the savers run.
    bool ByName() const { return fDriver.watch_monitors != nullptr; }
    // The monitors now; empty when there are none (or the driver lists none). Where they come and
    // go, the first call starts watching them, and later ones give them as last Update()d.
    std::vector<std::string> List();
    // Readable when the monitors may have changed (then Update()); -1 when they are not watched.
    int WatchFd() const;
    // Reads what the display said of its monitors; with `sync`, once it has answered all asked
    // so far (a saver that ended may have ended because its monitor went).
    void Update(bool sync);
    // A monitor's kMonitor value (ToldMonitor), as the last List() that had it gave it.
    std::string Described(const std::string& monitor) const;

private:
    const DisplayDriver& fDriver;
    std::unique_ptr<MonitorWatch> fWatch;
    std::map<std::string, std::string> fDescribed;
};

#include "FanoutMonitors.h"

#include "ToldMonitor.h"

FanoutMonitors::FanoutMonitors(const DisplayDriver& driver)
    : fDriver(driver)
{ }

FanoutMonitors::~FanoutMonitors() = default;

std::vector<std::string> FanoutMonitors::List()
{
    std::vector<MonitorGeometry> monitors;
    std::string error;
    std::vector<std::string> names;
    if (ByName() && !fWatch) {
        fWatch = fDriver.watch_monitors(&error);
        if (!fWatch)
            return names;
    }
    const status_t listed = fWatch ? fWatch->List(&monitors, &error)
        : fDriver.list_monitors    ? fDriver.list_monitors(&monitors, &error)
                                   : B_ERROR;
    if (listed != B_OK)
        return names;
    for (size_t i = 0; i < monitors.size(); i++) {
        names.push_back(
            ByName() && !monitors[i].name.empty() ? monitors[i].name : std::to_string(i));
        fDescribed[names.back()] = ToldMonitor::Describe(int32(i), monitors[i]);
    }
    return names;
}

int FanoutMonitors::WatchFd() const
{
    return fWatch ? fWatch->Fd() : -1;
}

void FanoutMonitors::Update(bool sync)
{
    if (fWatch && fWatch->Fd() >= 0)
        fWatch->Update(sync);
}

std::string FanoutMonitors::Described(const std::string& monitor) const
{
    const auto found = fDescribed.find(monitor);
    return found == fDescribed.end() ? std::string() : found->second;
}

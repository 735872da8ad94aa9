#include "display/wayland/WaylandMonitorWatch.h"

#include "display/wayland/WaylandConnection.h"

std::unique_ptr<MonitorWatch> WaylandMonitorWatch::Create(std::string* error)
{
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::Connect(error);
    if (!connection)
        return nullptr;
    std::unique_ptr<WaylandMonitorWatch> watch(new WaylandMonitorWatch(std::move(connection)));
    watch->fMonitors = watch->Unseen();
    return watch;
}

WaylandMonitorWatch::WaylandMonitorWatch(std::unique_ptr<WaylandConnection> connection)
    : fConnection(std::move(connection))
{ }

WaylandMonitorWatch::~WaylandMonitorWatch() = default;

std::vector<std::string> WaylandMonitorWatch::Unseen()
{
    std::vector<std::string> names;
    const auto& outputs = fConnection->Outputs();
    for (size_t i = 0; i < outputs.size(); i++) {
        // Named once its first round of events is in; a compositor that names none is counted.
        if (!outputs[i]->Done())
            continue;
        const std::string name
            = outputs[i]->Name().empty() ? std::to_string(i) : outputs[i]->Name();
        if (fSeen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> WaylandMonitorWatch::Added()
{
    if (!fConnection->Dispatch(0))
        return {};
    return Unseen();
}

bool WaylandMonitorWatch::Gone(const std::string& monitor)
{
    // The compositor removes an output's global as it closes the surfaces on it: once it has
    // answered, the removal is in.
    if (!fConnection->Sync())
        return false;
    for (const auto& output : fConnection->Outputs()) {
        if (output->Name() == monitor)
            return false;
    }
    // Forgotten, so that the output, plugged in again, gets a saver again.
    fSeen.erase(monitor);
    return true;
}

bool WaylandMonitorWatch::Lost()
{
    return fConnection->Failure() != WaylandFailure::none;
}

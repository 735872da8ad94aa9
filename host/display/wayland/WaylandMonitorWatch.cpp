#include "display/wayland/WaylandMonitorWatch.h"

#include "display/wayland/WaylandConnection.h"

#include <wayland-client.h>

std::unique_ptr<MonitorWatch> WaylandMonitorWatch::Open(std::string* error)
{
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::Connect(error);
    if (!connection)
        return nullptr;
    return std::make_unique<WaylandMonitorWatch>(std::move(connection));
}

WaylandMonitorWatch::WaylandMonitorWatch(std::unique_ptr<WaylandConnection> connection)
    : fConnection(std::move(connection))
{ }

WaylandMonitorWatch::~WaylandMonitorWatch() = default;

int WaylandMonitorWatch::Fd() const
{
    // A lost connection stays readable (hung up): it must leave the wait.
    if (fConnection->Failure() != WaylandFailure::none)
        return -1;
    return wl_display_get_fd(fConnection->Display());
}

bool WaylandMonitorWatch::Update(bool sync)
{
    const uint64 announced = fConnection->OutputsAnnounced();
    if (!fConnection->Dispatch(0))
        return false;
    // An output just announced is bound now, and says its name and place in answer.
    if (sync || fConnection->OutputsAnnounced() != announced)
        return fConnection->Sync();
    // Nothing asked may wait unsent while this process sleeps.
    fConnection->Flush();
    return fConnection->Failure() == WaylandFailure::none;
}

status_t WaylandMonitorWatch::List(std::vector<MonitorGeometry>* monitors, std::string* error) const
{
    monitors->clear();
    if (fConnection->Failure() != WaylandFailure::none) {
        *error = fConnection->Message();
        return B_ERROR;
    }
    for (const auto& output : fConnection->Outputs()) {
        monitors->push_back(MonitorGeometry { output->Name(), output->X(), output->Y(),
            output->LogicalWidth(), output->LogicalHeight() });
    }
    if (monitors->empty()) {
        *error = "the compositor has no outputs";
        return B_ERROR;
    }
    return B_OK;
}

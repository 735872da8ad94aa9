#include "BusConnection.h"

#include <climits>
#include <cstring>
#include <poll.h>
#include <time.h>

namespace saverhost {

std::string bus_error_text(int error)
{
    return std::strerror(error < 0 ? -error : error);
}

std::unique_ptr<BusConnection> BusConnection::Open(
    Bus bus, const std::string& address, std::string& why_not)
{
    sd_bus* connection = nullptr;
    int result;
    if (address.empty()) {
        result
            = bus == Bus::Session ? sd_bus_open_user(&connection) : sd_bus_open_system(&connection);
    } else {
        result = sd_bus_new(&connection);
        if (result >= 0)
            result = sd_bus_set_address(connection, address.c_str());
        if (result >= 0)
            result = sd_bus_set_bus_client(connection, 1);
        if (result >= 0)
            result = sd_bus_start(connection);
    }
    if (result < 0) {
        sd_bus_unref(connection);
        why_not = bus_error_text(result);
        return nullptr;
    }
    return std::unique_ptr<BusConnection>(new BusConnection(connection));
}

BusConnection::~BusConnection()
{
    sd_bus_close_unref(fBus);
}

int BusConnection::Fd() const
{
    return fLost ? -1 : sd_bus_get_fd(fBus);
}

short BusConnection::Events() const
{
    int events = fLost ? 0 : sd_bus_get_events(fBus);
    return events < 0 ? 0 : static_cast<short>(events);
}

int BusConnection::TimeoutMs() const
{
    uint64_t until = 0;
    if (fLost || sd_bus_get_timeout(fBus, &until) < 0 || until == UINT64_MAX)
        return -1;
    // sd-bus gives a time on CLOCK_MONOTONIC, 0 when messages already wait in its queue.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t nowUs = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
    if (until <= nowUs)
        return 0;
    uint64_t ms = (until - nowUs + 999) / 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

bool BusConnection::Dispatch()
{
    while (!fLost) {
        int result = sd_bus_process(fBus, nullptr);
        if (result < 0)
            fLost = true;
        else if (result == 0)
            break;
    }
    return !fLost;
}

} // namespace saverhost

#include "BusPeerProcess.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kChannelFd = 3;

} // namespace

BusPeerProcess::BusPeerProcess(const std::string& mode, const std::string& busAddress)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        fError = "socketpair failed";
        fChannel = std::make_unique<LineChannel>(-1);
        return;
    }
    fChannel = std::make_unique<LineChannel>(fds[0]);
    fChild.SetEnv("DBUS_SESSION_BUS_ADDRESS", busAddress);
    fChild.PassDescriptor(fds[1], kChannelFd);
    bool started = fChild.Start(BUS_PEER, { mode });
    close(fds[1]);
    if (!started) {
        fError = fChild.StartError();
        return;
    }
    std::string ready = fChannel->WaitLine(20);
    if (ready.rfind("ready ", 0) == 0)
        fName = ready.substr(6);
    else
        fError = "bus_peer " + mode + " did not come up: " + fChild.Wait(5).err;
}

BusPeerProcess::~BusPeerProcess()
{
    Kill();
}

void BusPeerProcess::Kill()
{
    if (!fChild.Running())
        return;
    fChild.Signal(SIGKILL);
    fChild.Wait(5);
}

std::string BusPeerProcess::Next(Pump& pump)
{
    std::optional<std::string> line;
    pump.Until([&] { return (line = fChannel->Take()) || fChannel->Closed(); });
    return line.value_or("");
}

std::string BusPeerProcess::Ask(Pump& pump, const std::string& command)
{
    fChannel->Send(command);
    std::string line;
    do
        line = Next(pump);
    while (line.rfind("changed ", 0) == 0);
    return line;
}

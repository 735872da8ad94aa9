#include "PrivateBus.h"

#include "LineChannel.h"
#include "TestFiles.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor number the bus writes its address to.
constexpr int kAddressFd = 3;

} // namespace

PrivateBus::PrivateBus()
{
    std::string config = fFolder / "bus.conf";
    write_file(config,
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path="
            + fFolder / "bus"
            + "</listen>\n"
              "  <auth>EXTERNAL</auth>\n"
              "  <policy context=\"default\">\n"
              "    <allow user=\"*\"/>\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n"
              "    <allow own=\"*\"/>\n"
              "  </policy>\n"
              "</busconfig>\n");
    chmod(fFolder.Path().c_str(), 0755);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fError = "pipe failed";
        return;
    }
    fDaemon.PassDescriptor(fds[1], kAddressFd);
    bool started = fDaemon.Start("dbus-daemon",
        { "--config-file=" + config, "--nofork", "--print-address=" + std::to_string(kAddressFd) });
    close(fds[1]);
    LineChannel channel(fds[0]);
    if (!started) {
        fError = fDaemon.StartError();
        return;
    }
    fAddress = channel.WaitLine(10);
    if (fAddress.empty())
        fError = "dbus-daemon did not report its address";
}

PrivateBus::~PrivateBus()
{
    Stop();
}

void PrivateBus::Stop()
{
    if (!fDaemon.Running())
        return;
    fDaemon.Signal(SIGTERM);
    fDaemon.Wait(5);
}

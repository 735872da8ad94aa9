// bus_peer (BusPeer.cpp) as a child process on a test's bus, and the lines it answers.
#pragma once

#include "ChildProcess.h"
#include "LineChannel.h"
#include "Pump.h"

#include <memory>
#include <string>

class BusPeerProcess {
public:
    // `mode`: "client" or "logind". Name() is empty when it did not come up.
    BusPeerProcess(const std::string& mode, const std::string& busAddress);
    ~BusPeerProcess();

    // Its unique name on the bus.
    const std::string& Name() const { return fName; }
    const std::string& Error() const { return fError; }
    pid_t Pid() const { return fChild.Pid(); }
    LineChannel& Channel() { return *fChannel; }

    // Sends `command` and pumps until its answer: the next line that is not an ActiveChanged
    // ("changed ...", passed over). Empty when none came.
    std::string Ask(Pump& pump, const std::string& command);
    // The next line of any kind, "" when none came in time.
    std::string Next(Pump& pump);

    void Kill();
    void WaitForExit() { fChild.Wait(20); }

private:
    ChildProcess fChild;
    std::unique_ptr<LineChannel> fChannel;
    std::string fName;
    std::string fError;
};

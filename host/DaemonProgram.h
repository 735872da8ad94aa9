// `saverhost daemon` and the requests to it (activate, deactivate, lock, status) run in a program
// of their own, saverhost-daemon, so that a saver never maps what only the daemon needs: sd-bus and
// the libraries under it, the X server's idle and DPMS extensions.
#pragma once

#include <string>
#include <vector>

class DaemonProgram {
public:
    static constexpr const char* kName = "saverhost-daemon";
    // The option that comes first on its command line, naming the saverhost program it came from.
    static constexpr const char* kProgramOption = "--saverhost";

    // Replaces this process with the daemon's program (found as PrivateFiles says), the same
    // process keeping its id (the user unit's reload signals it): `kProgramOption PROGRAM` and then
    // `args`, saverhost's command line after its own name. Returns only when that cannot be done,
    // with one line said: the exit status, 1.
    static int Exec(const std::vector<std::string>& args);
};

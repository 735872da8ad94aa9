// `saverhost activate|deactivate|lock|status`: sends the request to the running daemon and prints
// its answer.
#pragma once

#include <string>

class ControlClient {
public:
    // The exit status: 0 when the daemon answered "ok" or the status; 1, with one line said, when
    // there is no daemon or it refused.
    static int Run(const std::string& request);
};

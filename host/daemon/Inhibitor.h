#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace saverhost {

// One request to keep the saver off, as the session bus's Inhibit call made it.
struct Inhibitor {
    uint32_t cookie = 0;
    std::string application; // as the caller named itself
    std::string reason;
    std::string owner; // the caller's unique bus name, e.g. ":1.42"
    std::chrono::system_clock::time_point since;
};

} // namespace saverhost

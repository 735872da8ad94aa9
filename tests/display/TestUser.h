// An unprivileged user for the programs that refuse to run as root (xscreensaver's display modes,
// sway): "saverhost-test", a system user with no home, made with useradd when it is missing.
// Only root can make it or run programs as it.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

class TestUser {
public:
    static constexpr const char* kName = "saverhost-test";

    struct Ids {
        uid_t uid;
        gid_t gid;
    };

    // The user's ids; nullopt with `why` set when this process is not root or the user cannot be
    // made.
    static std::optional<Ids> Get(std::string* why);
};

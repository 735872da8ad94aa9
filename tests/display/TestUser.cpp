/*
 * Looks the test account up and creates it with useradd when it is missing.
 */
#include "TestUser.h"

#include "ChildProcess.h"

#include <pwd.h>
#include <unistd.h>

std::optional<TestUser::Ids> TestUser::Get(std::string* why)
{
    if (geteuid() != 0) {
        *why = "only root can make the user " + std::string(kName) + " and run programs as it";
        return std::nullopt;
    }
    if (getpwnam(kName) == nullptr) {
        // Another test may make the same user at the same time; either one will do.
        run_child("", "useradd",
            { "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                "--shell", "/usr/sbin/nologin", kName });
    }
    // This second lookup, not useradd's exit status, decides success, so a useradd that fails
    // because another test was faster still yields the ids.
    const passwd* user = getpwnam(kName);
    if (user == nullptr) {
        *why = "cannot make the user " + std::string(kName) + " (useradd failed)";
        return std::nullopt;
    }
    return Ids { user->pw_uid, user->pw_gid };
}

// A private Wayland compositor for tests, in a runtime folder of its own (XDG_RUNTIME_DIR), ended
// with the object. When this process is root the compositor runs as TestUser (sway refuses root);
// the test's own programs still reach its socket, as root. SwayServer and WestonServer say which
// compositor and how to read its pixels.
//
// Tests begin with REQUIRE_COMPOSITOR(server) (below): with CI=true a compositor that cannot start
// fails the test, elsewhere the test is skipped with one line.
#pragma once

#include "ChildProcess.h"
#include "TempFolder.h"
#include "TestImage.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class WaylandCompositor {
public:
    virtual ~WaylandCompositor();
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;

    // Empty when it is running; otherwise why not.
    const std::string& Error() const { return fError; }
    bool Running();
    // Its socket's name in RuntimeDir(), what WAYLAND_DISPLAY says: "wayland-1".
    const std::string& Socket() const { return fSocket; }
    const std::string& RuntimeDir() const { return fRuntime; }
    pid_t Pid() const { return fServer.Pid(); }
    // The CPU seconds (user and system) the compositor has used so far.
    double CpuSeconds() const;

    // This compositor only, for a program the test starts: XDG_RUNTIME_DIR, WAYLAND_DISPLAY, and
    // no X display.
    std::map<std::string, std::optional<std::string>> Environment() const;
    void Prepare(ChildProcess& child) const;
    // Runs a client of the compositor (grim, wtype, ...) to its end.
    ChildResult Tool(
        const std::string& program, const std::vector<std::string>& args, double timeout = 10);

    // Ends it now, as a crash would (SIGKILL).
    void Kill();

protected:
    WaylandCompositor();
    // Starts `program` and waits until a socket "wayland-N" is in the runtime folder (and, when
    // given, a file whose name starts with `alsoWaitFor`). False with Error() set otherwise.
    bool Launch(const std::string& program, const std::vector<std::string>& args,
        const std::map<std::string, std::optional<std::string>>& env,
        const std::string& alsoWaitFor = {});
    // A file of the runtime folder, readable by the compositor's user.
    std::string WriteFile(const std::string& name, const std::string& text);
    // The runtime folder's first entry whose name starts with `prefix`; empty when none.
    std::string FindEntry(const std::string& prefix, bool socketsOnly) const;

    TempFolder fDir;
    std::string fRuntime;
    std::string fSocket;
    std::string fError;
    ChildProcess fServer;
    std::optional<std::pair<uid_t, gid_t>> fUser;
};

// With CI=true, a compositor that did not start is a failure; elsewhere the test is skipped.
#define REQUIRE_COMPOSITOR(server)                                                                 \
    do {                                                                                           \
        if (!(server).Error().empty()) {                                                           \
            const char* ci = std::getenv("CI");                                                    \
            if (ci != nullptr && std::string(ci) == "true")                                        \
                FAIL() << (server).Error();                                                        \
            GTEST_SKIP() << (server).Error();                                                      \
        }                                                                                          \
    } while (false)

#include "WaylandCompositor.h"

#include "TestDeadline.h"
#include "TestUser.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kStartTimeout = test_deadline::kServerStart;
constexpr double kStopTimeoutSeconds = 5;

} // namespace

WaylandCompositor::WaylandCompositor()
{
    if (fDir.Path().empty()) {
        fError = "cannot make a folder for the compositor";
        return;
    }
    fRuntime = fDir.File("runtime");
    std::filesystem::create_directory(fRuntime);
    // Set explicitly because create_directory leaves the group and other bits to the umask, while
    // a runtime folder must be open to its owner alone.
    chmod(fRuntime.c_str(), 0700);
    if (geteuid() == 0) {
        std::string why;
        std::optional<TestUser::Ids> user = TestUser::Get(&why);
        if (!user) {
            fError = why;
            return;
        }
        fUser = std::make_pair(user->uid, user->gid);
        // The compositor's user must reach its folder: through the test's, which stays closed to
        // everyone else.
        chmod(fDir.Path().c_str(), 0711);
        if (chown(fRuntime.c_str(), user->uid, user->gid) != 0)
            fError = "cannot hand the runtime folder to " + std::string(TestUser::kName);
    }
}

WaylandCompositor::~WaylandCompositor()
{
    if (!fServer.Running())
        return;
    // Members are destroyed after this body, so the compositor is told to stop and waited for
    // while fDir still exists.
    fServer.Signal(SIGTERM);
    fServer.Wait(kStopTimeoutSeconds);
}

bool WaylandCompositor::Running()
{
    return fError.empty() && fServer.Running();
}

std::string WaylandCompositor::WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = fRuntime + "/" + name;
    std::ofstream(path) << text;
    // A failed chown sets fError, which makes a later Launch() return false, so files are to be
    // written before launching.
    if (fUser && chown(path.c_str(), fUser->first, fUser->second) != 0)
        fError = "cannot hand " + path + " to " + TestUser::kName;
    return path;
}

std::string WaylandCompositor::FindEntry(const std::string& prefix, bool socketsOnly) const
{
    std::error_code ignored;
    // With an error code passed in, a folder that cannot be opened gives an empty loop and so an
    // empty name.
    for (const auto& entry : std::filesystem::directory_iterator(fRuntime, ignored)) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 tests for the prefix only. libwayland puts "wayland-1.lock" beside
        // "wayland-1", and the lock must not be taken for the socket.
        if (name.rfind(prefix, 0) != 0 || name.ends_with(".lock"))
            continue;
        if (socketsOnly && !entry.is_socket(ignored))
            continue;
        return name;
    }
    return {};
}

bool WaylandCompositor::Launch(const std::string& program, const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& env, const std::string& alsoWaitFor)
{
    if (!fError.empty())
        return false;
    if (!program_in_path(program)) {
        fError = program + " is not installed";
        return false;
    }
    // Inherited values could make the compositor run nested in the session the tests were started
    // from. The caller's env is applied afterwards, so it can override these.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK" })
        fServer.SetEnv(name, std::nullopt);
    fServer.SetEnv("XDG_RUNTIME_DIR", fRuntime);
    fServer.SetEnv("HOME", fRuntime);
    for (const auto& [name, value] : env)
        fServer.SetEnv(name, value);
    if (fUser)
        fServer.RunAs(fUser->first, fUser->second);
    if (!fServer.Start(program, args)) {
        fError = program + ": " + fServer.StartError();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Checked on each round so that a program that dies at once is reported with its own error
        // output instead of after the full 15 seconds.
        if (!fServer.Running()) {
            fError = program + " ended at start: " + fServer.Wait(0).err;
            return false;
        }
        fSocket = FindEntry("wayland-", true);
        if (!fSocket.empty() && (alsoWaitFor.empty() || !FindEntry(alsoWaitFor, false).empty()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fError = program + " did not open its socket in time";
    // The socket may have appeared while the alsoWaitFor file did not; clearing it keeps Socket()
    // from naming a compositor that counts as failed.
    fSocket.clear();
    return false;
}

double WaylandCompositor::CpuSeconds() const
{
    std::ifstream stat("/proc/" + std::to_string(fServer.Pid()) + "/stat");
    // The last parenthesis is searched for because the command name may itself contain spaces or
    // parentheses. The text is empty when the process has no stat file, and the result is then 0.
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    std::string::size_type close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skips the parenthesis and the space after it, so field 1 is the process state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; i++) {
        if (i >= 12)
            ticks += std::stod(field);
    }
    // At 100 ticks a second, utime 250 and stime 50 give 3 seconds.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::map<std::string, std::optional<std::string>> WaylandCompositor::Environment() const
{
    // Wayland clients look a bare socket name up in XDG_RUNTIME_DIR, so the first two belong
    // together. fSocket is empty until Launch() succeeds.
    return {
        { "XDG_RUNTIME_DIR", fRuntime },
        { "WAYLAND_DISPLAY", fSocket },
        { "DISPLAY", std::nullopt },
        { "XSCREENSAVER_WINDOW", std::nullopt },
        { "SAVERHOST_DISPLAY", std::nullopt },
    };
}

void WaylandCompositor::Prepare(ChildProcess& child) const
{
    for (const auto& [name, value] : Environment())
        child.SetEnv(name, value);
}

ChildResult WaylandCompositor::Tool(
    const std::string& program, const std::vector<std::string>& args, double timeout)
{
    return run_child(fDir.Path(), program, args, Environment(), timeout);
}

void WaylandCompositor::Kill()
{
    if (fServer.Running()) {
        // SIGKILL cannot be caught, so unlike with the destructor's SIGTERM the compositor gets no
        // chance to remove its socket or say goodbye to clients.
        fServer.Signal(SIGKILL);
        fServer.Wait(kStopTimeoutSeconds);
    }
}

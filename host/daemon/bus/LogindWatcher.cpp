#include "LogindWatcher.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

saverhost::LogindWatcher& watcher(void* self)
{
    return *static_cast<saverhost::LogindWatcher*>(self);
}

// This session's object path: the one XDG_SESSION_ID names, else the session this process
// belongs to, else (a service of the user's manager belongs to none) the user's graphical
// session, which logind calls "auto".
std::string find_session(sd_bus* bus, std::string& why_not)
{
    const char* id = std::getenv("XDG_SESSION_ID");
    for (int step = 0; step < 3; step++) {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int result;
        if (step == 0 && !(id && *id))
            continue;
        if (step == 1)
            result = sd_bus_call_method(bus, kLogind, kManagerPath, kManager, "GetSessionByPID",
                &error, &reply, "u", static_cast<uint32_t>(getpid()));
        else
            result = sd_bus_call_method(bus, kLogind, kManagerPath, kManager, "GetSession", &error,
                &reply, "s", step == 0 ? id : "auto");
        const char* path = nullptr;
        if (result >= 0 && sd_bus_message_read(reply, "o", &path) >= 0) {
            std::string found = path;
            sd_bus_message_unref(reply);
            return found;
        }
        why_not = error.message ? error.message : saverhost::bus_error_text(result);
        // logind not there at all: no point in asking again.
        bool absent = sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        if (absent)
            break;
    }
    return {};
}

} // namespace

namespace saverhost {

std::unique_ptr<LogindWatcher> LogindWatcher::Open(
    DaemonControl& control, std::string& why_not, const std::string& address)
{
    std::string reason;
    auto bus = BusConnection::Open(BusConnection::Bus::System, address, reason);
    if (!bus) {
        why_not = "no system bus (" + reason + ")";
        return nullptr;
    }
    // A logind that does not answer must not hold the daemon's start for long.
    sd_bus_set_method_call_timeout(bus->Get(), 2000000);
    std::string session = find_session(bus->Get(), reason);
    if (session.empty()) {
        why_not = "no logind session (" + reason + ")";
        return nullptr;
    }
    std::unique_ptr<LogindWatcher> created(new LogindWatcher(control, std::move(bus)));
    created->fSessionPath = session;
    sd_bus* connection = created->fBus->Get();
    sd_bus_slot* slot = nullptr;
    int result = sd_bus_match_signal(connection, &slot, kLogind, kManagerPath, kManager,
        "PrepareForSleep", OnPrepareForSleep, created.get());
    created->fSleepMatch.reset(slot);
    if (result >= 0) {
        result = sd_bus_match_signal(connection, &slot, kLogind, session.c_str(),
            "org.freedesktop.login1.Session", "Lock", OnLock, created.get());
        created->fLockMatch.reset(slot);
    }
    if (result < 0) {
        why_not = "cannot watch logind: " + bus_error_text(result);
        return nullptr;
    }
    created->TakeInhibitor();
    return created;
}

LogindWatcher::LogindWatcher(DaemonControl& control, std::unique_ptr<BusConnection> bus)
    : fControl(control)
    , fBus(std::move(bus))
{ }

LogindWatcher::~LogindWatcher()
{
    fInhibitCall.reset();
    fLockMatch.reset();
    fSleepMatch.reset();
}

void LogindWatcher::TakeInhibitor()
{
    if (fInhibitor || fInhibitCall)
        return;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(fBus->Get(), &slot, kLogind, kManagerPath, kManager, "Inhibit",
            OnInhibitor, this, "ssss", "sleep", "saverhost", "Lock the screen before sleep",
            "delay")
        >= 0)
        fInhibitCall.reset(slot);
}

bool LogindWatcher::KeepInhibitor(sd_bus_message* reply)
{
    int fd = -1;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "h", &fd) < 0)
        return false;
    // The message owns its descriptor.
    fInhibitor.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 3));
    return bool(fInhibitor);
}

int LogindWatcher::OnInhibitor(sd_bus_message* message, void* self, sd_bus_error*)
{
    LogindWatcher& me = watcher(self);
    // Without one (logind refused) the screen is still locked on sleep, only perhaps late.
    me.KeepInhibitor(message);
    me.fInhibitCall.reset();
    return 0;
}

int LogindWatcher::OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*)
{
    LogindWatcher& me = watcher(self);
    int start = 0;
    if (sd_bus_message_read(message, "b", &start) < 0)
        return 0;
    if (!start) {
        me.TakeInhibitor();
        return 0;
    }
    // `done` may come after this watcher has gone (the daemon ends while locking): it owns the
    // descriptor it releases.
    auto held = std::make_shared<UniqueFd>(std::move(me.fInhibitor));
    me.fControl.LockBeforeSleep([held] { held->Reset(); });
    return 0;
}

int LogindWatcher::OnLock(sd_bus_message*, void* self, sd_bus_error*)
{
    watcher(self).fControl.Lock();
    return 0;
}

} // namespace saverhost

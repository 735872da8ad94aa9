#include "ScreenSaverService.h"

#include "support/SaverhostSay.h"

#include <algorithm>
#include <sys/types.h>

namespace {

constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kPaths[] = { "/org/freedesktop/ScreenSaver", "/ScreenSaver" };
// Bounds on what one caller may make the daemon keep: a misbehaving program that inhibits in a
// loop, or names itself with a megabyte, is refused rather than grows the daemon.
constexpr size_t kMaxPerOwner = 64;
constexpr size_t kMaxText = 1024;

saverhost::ScreenSaverService& service(void* self)
{
    return *static_cast<saverhost::ScreenSaverService*>(self);
}

uint32_t seconds_of(std::chrono::seconds seconds)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(seconds.count(), 0, UINT32_MAX));
}

} // namespace

namespace saverhost {

const sd_bus_vtable ScreenSaverService::kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ss", "u", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnInhibit", "u", "", OnUnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActive", "", "b", OnGetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetActive", "b", "b", OnSetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActiveTime", "", "u", OnGetActiveTime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSessionIdleTime", "", "u", OnGetSessionIdleTime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Lock", "", "", OnLock, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD(
        "SimulateUserActivity", "", "", OnSimulateUserActivity, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ActiveChanged", "b", 0),
    SD_BUS_VTABLE_END,
};

std::unique_ptr<ScreenSaverService> ScreenSaverService::Open(
    DaemonControl& control, std::string& why_not, const std::string& address)
{
    std::string reason;
    auto bus = BusConnection::Open(BusConnection::Bus::Session, address, reason);
    if (!bus) {
        why_not = "no session bus (" + reason
            + "): applications cannot keep the saver off "
              "through "
            + kName;
        return nullptr;
    }
    std::unique_ptr<ScreenSaverService> created(new ScreenSaverService(control, std::move(bus)));
    sd_bus* connection = created->fBus->Get();
    for (size_t i = 0; i < std::size(kPaths); i++) {
        sd_bus_slot* slot = nullptr;
        int result = sd_bus_add_object_vtable(
            connection, &slot, kPaths[i], kInterface, kVtable, created.get());
        created->fObjects[i].reset(slot);
        if (result < 0) {
            why_not = std::string("cannot offer ") + kName
                + " on the session bus: " + bus_error_text(result);
            return nullptr;
        }
    }
    int result = sd_bus_request_name(connection, kName, 0);
    if (result == -EEXIST) {
        std::string who = "another program";
        sd_bus_creds* creds = nullptr;
        pid_t pid = 0;
        if (sd_bus_get_name_creds(connection, kName, SD_BUS_CREDS_PID, &creds) >= 0
            && sd_bus_creds_get_pid(creds, &pid) >= 0)
            who += " (pid " + std::to_string(pid) + ")";
        sd_bus_creds_unref(creds);
        why_not = std::string(kName) + " already belongs to " + who
            + " on the session bus: going on without it";
        return nullptr;
    }
    if (result < 0) {
        why_not
            = std::string("cannot own ") + kName + " on the session bus: " + bus_error_text(result);
        return nullptr;
    }
    return created;
}

ScreenSaverService::ScreenSaverService(DaemonControl& control, std::unique_ptr<BusConnection> bus)
    : fControl(control)
    , fBus(std::move(bus))
{ }

ScreenSaverService::~ScreenSaverService()
{
    // The slots go before the connection they belong to.
    fRetired.clear();
    fWatches.clear();
    for (BusSlot& object : fObjects)
        object.reset();
}

void ScreenSaverService::Dispatch()
{
    if (!fBus->Dispatch())
        Lost();
    fRetired.clear();
}

void ScreenSaverService::Lost()
{
    say("the session bus went away: applications can no longer keep the saver off");
    // With the bus gone, no caller can be seen leaving: their inhibitors would stay for ever.
    fWatches.clear();
    if (!fInhibitors.empty()) {
        fInhibitors.clear();
        Publish();
    }
}

void ScreenSaverService::ActiveChanged(bool active)
{
    int value = active;
    for (const char* path : kPaths)
        sd_bus_emit_signal(fBus->Get(), path, kInterface, "ActiveChanged", "b", value);
}

void ScreenSaverService::Publish()
{
    fControl.SetInhibitors(fInhibitors);
}

size_t ScreenSaverService::CountOf(const std::string& owner) const
{
    return std::count_if(fInhibitors.begin(), fInhibitors.end(),
        [&](const Inhibitor& inhibitor) { return inhibitor.owner == owner; });
}

void ScreenSaverService::WatchOwner(const std::string& owner)
{
    if (fWatches.count(owner))
        return;
    auto watch = std::make_unique<Watch>();
    watch->service = this;
    watch->owner = owner;
    // Unique names are made of letters, digits, dots and the colon: nothing to quote.
    std::string rule = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='"
        + owner + "'";
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match_async(
            fBus->Get(), &slot, rule.c_str(), OnNameOwnerChanged, OnMatchInstalled, watch.get())
        >= 0)
        watch->match.reset(slot);
    fWatches[owner] = std::move(watch);
}

void ScreenSaverService::Forget(const std::string& owner)
{
    std::erase_if(
        fInhibitors, [&](const Inhibitor& inhibitor) { return inhibitor.owner == owner; });
    auto found = fWatches.find(owner);
    if (found != fWatches.end()) {
        fRetired.push_back(std::move(found->second));
        fWatches.erase(found);
    }
}

int ScreenSaverService::OnInhibit(sd_bus_message* message, void* self, sd_bus_error* error)
{
    ScreenSaverService& me = service(self);
    const char* application = nullptr;
    const char* reason = nullptr;
    int result = sd_bus_message_read(message, "ss", &application, &reason);
    if (result < 0)
        return result;
    const char* sender = sd_bus_message_get_sender(message);
    if (!sender)
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "the caller has no bus name");
    std::string owner = sender;
    if (std::string_view(application).size() > kMaxText
        || std::string_view(reason).size() > kMaxText)
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS,
            "the application's name and the reason may have %zu bytes at most", kMaxText);
    if (me.CountOf(owner) >= kMaxPerOwner)
        return sd_bus_error_setf(error, SD_BUS_ERROR_LIMITS_EXCEEDED,
            "one connection may hold %zu inhibitors at most", kMaxPerOwner);

    uint32_t cookie = me.fLastCookie;
    auto taken = [&](uint32_t candidate) {
        return std::any_of(me.fInhibitors.begin(), me.fInhibitors.end(),
            [&](const Inhibitor& inhibitor) { return inhibitor.cookie == candidate; });
    };
    do
        cookie++;
    while (cookie == 0 || taken(cookie));
    me.fLastCookie = cookie;

    me.fInhibitors.push_back(
        Inhibitor { cookie, application, reason, owner, std::chrono::system_clock::now() });
    me.WatchOwner(owner);
    me.Publish();
    return sd_bus_reply_method_return(message, "u", cookie);
}

int ScreenSaverService::OnUnInhibit(sd_bus_message* message, void* self, sd_bus_error* error)
{
    ScreenSaverService& me = service(self);
    uint32_t cookie = 0;
    int result = sd_bus_message_read(message, "u", &cookie);
    if (result < 0)
        return result;
    const char* sender = sd_bus_message_get_sender(message);
    auto found = std::find_if(me.fInhibitors.begin(), me.fInhibitors.end(),
        [&](const Inhibitor& inhibitor) { return inhibitor.cookie == cookie; });
    // An unknown cookie may be one already dropped: nothing is left to release.
    if (found == me.fInhibitors.end())
        return sd_bus_reply_method_return(message, "");
    if (!sender || found->owner != sender)
        return sd_bus_error_setf(
            error, SD_BUS_ERROR_ACCESS_DENIED, "cookie %u belongs to another connection", cookie);
    std::string owner = found->owner;
    me.fInhibitors.erase(found);
    if (me.CountOf(owner) == 0)
        me.Forget(owner);
    me.Publish();
    return sd_bus_reply_method_return(message, "");
}

int ScreenSaverService::OnGetActive(sd_bus_message* message, void* self, sd_bus_error*)
{
    return sd_bus_reply_method_return(message, "b", int(service(self).fControl.Active()));
}

int ScreenSaverService::OnSetActive(sd_bus_message* message, void* self, sd_bus_error*)
{
    ScreenSaverService& me = service(self);
    int active = 0;
    int result = sd_bus_message_read(message, "b", &active);
    if (result < 0)
        return result;
    me.fControl.SetActive(active);
    // True when the saver now is as asked.
    return sd_bus_reply_method_return(message, "b", int(me.fControl.Active() == bool(active)));
}

int ScreenSaverService::OnGetActiveTime(sd_bus_message* message, void* self, sd_bus_error*)
{
    return sd_bus_reply_method_return(
        message, "u", seconds_of(service(self).fControl.ActiveTime()));
}

int ScreenSaverService::OnGetSessionIdleTime(sd_bus_message* message, void* self, sd_bus_error*)
{
    return sd_bus_reply_method_return(
        message, "u", seconds_of(service(self).fControl.SessionIdleTime()));
}

int ScreenSaverService::OnLock(sd_bus_message* message, void* self, sd_bus_error*)
{
    service(self).fControl.Lock();
    return sd_bus_reply_method_return(message, "");
}

int ScreenSaverService::OnSimulateUserActivity(sd_bus_message* message, void* self, sd_bus_error*)
{
    service(self).fControl.SimulateActivity();
    return sd_bus_reply_method_return(message, "");
}

int ScreenSaverService::OnNameOwnerChanged(sd_bus_message* message, void* data, sd_bus_error*)
{
    Watch& watch = *static_cast<Watch*>(data);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0)
        return 0;
    if (*newOwner == '\0' && watch.owner == name) {
        ScreenSaverService& me = *watch.service;
        me.Forget(name);
        me.Publish();
    }
    return 0;
}

int ScreenSaverService::OnMatchInstalled(sd_bus_message* message, void* data, sd_bus_error*)
{
    Watch& watch = *static_cast<Watch*>(data);
    // The caller may have left before the match was in place: ask whether it is still there.
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(watch.service->fBus->Get(), &slot, "org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", OnOwnerChecked, data,
            "s", watch.owner.c_str())
        >= 0)
        watch.check.reset(slot);
    return 0;
}

int ScreenSaverService::OnOwnerChecked(sd_bus_message* message, void* data, sd_bus_error*)
{
    Watch& watch = *static_cast<Watch*>(data);
    if (sd_bus_message_is_method_error(message, nullptr)) {
        ScreenSaverService& me = *watch.service;
        std::string owner = watch.owner;
        me.Forget(owner);
        me.Publish();
    }
    return 0;
}

} // namespace saverhost

#include "WaylandIdleSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ext-idle-notify-v1-client-protocol.h>
#include <idle-client-protocol.h>
#include <wayland-client.h>
#include <wlr-output-power-management-unstable-v1-client-protocol.h>

struct WaylandIdleSource::Handlers {
    static void Global(
        void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<WaylandIdleSource*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->fSeat == nullptr) {
            self->fSeat
                = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
            self->fNotifier = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
            self->fKdeIdle = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
        } else if (std::strcmp(interface, zwlr_output_power_manager_v1_interface.name) == 0) {
            self->fPower = static_cast<zwlr_output_power_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_output_power_manager_v1_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            self->fOutputs.push_back(Output { name,
                static_cast<wl_output*>(
                    wl_registry_bind(registry, name, &wl_output_interface, 1)) });
        }
    }

    static void GlobalRemove(void* data, wl_registry*, uint32_t name)
    {
        auto* self = static_cast<WaylandIdleSource*>(data);
        std::erase_if(self->fOutputs, [name](Output& output) {
            if (output.name != name)
                return false;
            if (output.power)
                zwlr_output_power_v1_destroy(output.power);
            wl_output_destroy(output.output);
            return true;
        });
    }

    static void Idled(void* data)
    {
        auto* self = static_cast<WaylandIdleSource*>(data);
        self->fIdle = true;
        if (self->fListener.idle)
            self->fListener.idle();
    }

    static void Resumed(void* data)
    {
        auto* self = static_cast<WaylandIdleSource*>(data);
        self->fIdle = false;
        if (self->fListener.resumed)
            self->fListener.resumed();
    }

    static void ExtIdled(void* data, ext_idle_notification_v1*) { Idled(data); }
    static void ExtResumed(void* data, ext_idle_notification_v1*) { Resumed(data); }
    static void KdeIdled(void* data, org_kde_kwin_idle_timeout*) { Idled(data); }
    static void KdeResumed(void* data, org_kde_kwin_idle_timeout*) { Resumed(data); }
    static void PowerMode(void* data, zwlr_output_power_v1* power, uint32_t mode)
    {
        auto* self = static_cast<WaylandIdleSource*>(data);
        for (Output& output : self->fOutputs) {
            if (output.power == power)
                output.mode = int(mode);
        }
    }
    static void PowerFailed(void* data, zwlr_output_power_v1* power)
    {
        auto* self = static_cast<WaylandIdleSource*>(data);
        for (Output& output : self->fOutputs) {
            if (output.power == power) {
                zwlr_output_power_v1_destroy(power);
                output.power = nullptr;
                output.mode = -1;
            }
        }
    }
};

namespace {

const wl_registry_listener kRegistryListener
    = { WaylandIdleSource::Handlers::Global, WaylandIdleSource::Handlers::GlobalRemove };
const ext_idle_notification_v1_listener kExtListener
    = { WaylandIdleSource::Handlers::ExtIdled, WaylandIdleSource::Handlers::ExtResumed };
const org_kde_kwin_idle_timeout_listener kKdeListener
    = { WaylandIdleSource::Handlers::KdeIdled, WaylandIdleSource::Handlers::KdeResumed };
const zwlr_output_power_v1_listener kPowerListener
    = { WaylandIdleSource::Handlers::PowerMode, WaylandIdleSource::Handlers::PowerFailed };

} // namespace

WaylandIdleSource::WaylandIdleSource(wl_display* display, Listener listener)
    : fDisplay(display)
    , fListener(std::move(listener))
{ }

std::unique_ptr<WaylandIdleSource> WaylandIdleSource::Open(
    std::chrono::milliseconds timeout, Listener listener, std::string* why)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        *why = std::string("cannot connect to Wayland display ") + (name ? name : "wayland-0");
        return nullptr;
    }
    std::unique_ptr<WaylandIdleSource> source(new WaylandIdleSource(display, std::move(listener)));
    source->fRegistry = wl_display_get_registry(display);
    wl_registry_add_listener(source->fRegistry, &kRegistryListener, source.get());
    if (wl_display_roundtrip(display) < 0) {
        *why = "the Wayland compositor closed the connection";
        return nullptr;
    }
    if (source->fSeat == nullptr || (source->fNotifier == nullptr && source->fKdeIdle == nullptr)) {
        *why = "this compositor gives no idle time (neither ext-idle-notify-v1 nor "
               "org_kde_kwin_idle)";
        return nullptr;
    }
    source->fTimeout = timeout;
    source->Watch();
    wl_display_flush(display);
    return source;
}

WaylandIdleSource::~WaylandIdleSource()
{
    Unwatch();
    for (Output& output : fOutputs) {
        if (output.power)
            zwlr_output_power_v1_destroy(output.power);
        wl_output_destroy(output.output);
    }
    if (fPower)
        zwlr_output_power_manager_v1_destroy(fPower);
    if (fNotifier)
        ext_idle_notifier_v1_destroy(fNotifier);
    if (fKdeIdle)
        org_kde_kwin_idle_destroy(fKdeIdle);
    if (fSeat)
        wl_seat_destroy(fSeat);
    if (fRegistry)
        wl_registry_destroy(fRegistry);
    wl_display_disconnect(fDisplay);
}

void WaylandIdleSource::Watch()
{
    const uint32_t ms = uint32_t(std::min<long long>(fTimeout.count(), UINT32_MAX));
    if (fNotifier) {
        fNotification = ext_idle_notifier_v1_get_idle_notification(fNotifier, ms, fSeat);
        ext_idle_notification_v1_add_listener(fNotification, &kExtListener, this);
    } else {
        fKdeTimeout = org_kde_kwin_idle_get_idle_timeout(fKdeIdle, fSeat, ms);
        org_kde_kwin_idle_timeout_add_listener(fKdeTimeout, &kKdeListener, this);
    }
}

void WaylandIdleSource::Unwatch()
{
    if (fNotification)
        ext_idle_notification_v1_destroy(fNotification);
    if (fKdeTimeout)
        org_kde_kwin_idle_timeout_release(fKdeTimeout);
    fNotification = nullptr;
    fKdeTimeout = nullptr;
}

void WaylandIdleSource::Fail(const std::string& why)
{
    if (fFailed)
        return;
    fFailed = true;
    if (fListener.lost)
        fListener.lost(why);
}

int WaylandIdleSource::Fd() const
{
    return wl_display_get_fd(fDisplay);
}

void WaylandIdleSource::Prepare()
{
    if (fFailed)
        return;
    if (wl_display_dispatch_pending(fDisplay) < 0
        || (wl_display_flush(fDisplay) < 0 && errno != EAGAIN))
        Fail("the connection to the Wayland compositor is lost");
}

void WaylandIdleSource::Dispatch()
{
    if (fFailed)
        return;
    if (wl_display_dispatch(fDisplay) < 0)
        Fail("the connection to the Wayland compositor is lost");
}

void WaylandIdleSource::SetTimeout(std::chrono::milliseconds timeout)
{
    fTimeout = timeout;
    Reset();
}

void WaylandIdleSource::Reset()
{
    // A new notification counts from now; KDE's protocol also has a request for it.
    if (fKdeTimeout && fIdle) {
        org_kde_kwin_idle_timeout_simulate_user_activity(fKdeTimeout);
        return;
    }
    Unwatch();
    Watch();
    if (fIdle) {
        fIdle = false;
        if (fListener.resumed)
            fListener.resumed();
    }
}

bool WaylandIdleSource::SetScreensOn(bool on)
{
    if (fPower == nullptr || fFailed)
        return false;
    for (Output& output : fOutputs) {
        if (output.power == nullptr) {
            output.power = zwlr_output_power_manager_v1_get_output_power(fPower, output.output);
            zwlr_output_power_v1_add_listener(output.power, &kPowerListener, this);
        }
        zwlr_output_power_v1_set_mode(
            output.power, on ? ZWLR_OUTPUT_POWER_V1_MODE_ON : ZWLR_OUTPUT_POWER_V1_MODE_OFF);
    }
    wl_display_flush(fDisplay);
    return true;
}

std::string WaylandIdleSource::ScreensState() const
{
    int on = 0, off = 0;
    for (const Output& output : fOutputs) {
        on += output.mode == ZWLR_OUTPUT_POWER_V1_MODE_ON;
        off += output.mode == ZWLR_OUTPUT_POWER_V1_MODE_OFF;
    }
    if (on + off == 0)
        return std::string();
    return off == 0 ? "on" : on == 0 ? "off" : "partly off";
}

std::string WaylandIdleSource::Name() const
{
    return fNotifier ? "ext-idle-notify-v1" : "org_kde_kwin_idle";
}

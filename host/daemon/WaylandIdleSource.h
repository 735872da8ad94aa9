// The compositor's idle time: ext-idle-notify-v1 where it is offered, else KDE's
// org_kde_kwin_idle (sway 1.7, KWin). Both count an inhibitor an application holds
// (zwp_idle_inhibit_manager_v1: players, browsers) themselves, so an inhibited seat never turns
// idle. The screens go off and on through wlroots' output power management where offered.
#pragma once

#include "IdleSource.h"

#include <cstdint>
#include <vector>

struct ext_idle_notification_v1;
struct ext_idle_notifier_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct zwlr_output_power_manager_v1;
struct zwlr_output_power_v1;

class WaylandIdleSource : public IdleSource {
public:
    // Null with `why` set when there is no compositor or it gives no idle time.
    static std::unique_ptr<WaylandIdleSource> Open(
        std::chrono::milliseconds timeout, Listener listener, std::string* why);
    ~WaylandIdleSource() override;

    int Fd() const override;
    void Prepare() override;
    void Dispatch() override;
    void SetTimeout(std::chrono::milliseconds timeout) override;
    void Reset() override;
    bool SetScreensOn(bool on) override;
    std::string ScreensState() const override;
    std::string Name() const override;

    // For the protocol listeners.
    struct Handlers;

private:
    WaylandIdleSource(wl_display* display, Listener listener);
    void Watch();
    void Unwatch();
    void Fail(const std::string& why);

    struct Output {
        uint32_t name;
        wl_output* output;
        zwlr_output_power_v1* power = nullptr;
        // As the compositor's mode events say; -1 before the first.
        int mode = -1;
    };

    wl_display* fDisplay;
    Listener fListener;
    wl_registry* fRegistry = nullptr;
    wl_seat* fSeat = nullptr;
    ext_idle_notifier_v1* fNotifier = nullptr;
    org_kde_kwin_idle* fKdeIdle = nullptr;
    zwlr_output_power_manager_v1* fPower = nullptr;
    ext_idle_notification_v1* fNotification = nullptr;
    org_kde_kwin_idle_timeout* fKdeTimeout = nullptr;
    std::vector<Output> fOutputs;
    std::chrono::milliseconds fTimeout { 0 };
    bool fIdle = false;
    bool fFailed = false;
};

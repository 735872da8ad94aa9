// Where the daemon learns that the seat is idle and that the user is back: the compositor
// (ext-idle-notify-v1, org_kde_kwin_idle) or the X server (MIT-SCREEN-SAVER). Each is one
// descriptor in the poll loop and tells of changes only: no polling.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class IdleSource {
public:
    struct Listener {
        // No input for the timeout.
        std::function<void()> idle;
        // Input after idle.
        std::function<void()> resumed;
        // The connection is gone (the compositor or X server ended).
        std::function<void(const std::string& why)> lost;
    };

    virtual ~IdleSource() = default;

    // The descriptor to poll, for reading.
    virtual int Fd() const = 0;
    // Called before every wait (flushes what is to be sent).
    virtual void Prepare() = 0;
    // Called when Fd() is ready.
    virtual void Dispatch() = 0;
    // A new time until idle; the count starts again.
    virtual void SetTimeout(std::chrono::milliseconds timeout) = 0;
    // Counts as user input, as XResetScreenSaver does: the time until idle starts again.
    virtual void Reset() = 0;
    // Turns every screen off or on; false when this display cannot.
    virtual bool SetScreensOn(bool on) = 0;
    // The screens' power as the display last reported it: "on", "off", "partly off"; empty when
    // it has not said.
    virtual std::string ScreensState() const { return std::string(); }
    // Which protocol it uses, for `status` and the log.
    virtual std::string Name() const = 0;

    // The display's source: Wayland when WAYLAND_DISPLAY is set, else X11 when DISPLAY is.
    // Null with `why` one line when there is none (no display, or it gives no idle time).
    static std::unique_ptr<IdleSource> Open(
        std::chrono::milliseconds timeout, Listener listener, std::string* why);
};

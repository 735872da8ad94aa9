// The X server's idle time through the MIT-SCREEN-SAVER extension: the server's own screen-saver
// timer, set to the timeout, tells when it fires; input and an application's XResetScreenSaver
// (`xdg-screensaver reset`) start its count again. The server is told that the saver is an
// external one (a 1x1 input-only window), and its saver is ended as soon as it comes, since the
// savers' windows would not show under it: while they run, their own exit on input tells that the
// user is back. The screens go off and on through DPMS. The server's own settings are put back at
// the end.
#pragma once

#include "IdleSource.h"

#include <cstdint>

struct xcb_connection_t;

class X11IdleSource : public IdleSource {
public:
    static std::unique_ptr<X11IdleSource> Open(
        std::chrono::milliseconds timeout, Listener listener, std::string* why);
    ~X11IdleSource() override;

    int Fd() const override;
    void Prepare() override;
    void Dispatch() override;
    void SetTimeout(std::chrono::milliseconds timeout) override;
    void Reset() override;
    bool SetScreensOn(bool on) override;
    std::string Name() const override { return "MIT-SCREEN-SAVER"; }

private:
    X11IdleSource(xcb_connection_t* connection, Listener listener);
    void Handle();

    xcb_connection_t* fConnection;
    Listener fListener;
    uint32_t fRoot = 0;
    uint8_t fFirstEvent = 0;
    bool fDpms = false;
    bool fFailed = false;
    // The server's saver was ended here, not by input: its off is no news.
    bool fOwnReset = false;
    // The server's settings before, for the end.
    int16_t fOldTimeout = 0, fOldInterval = 0;
    uint8_t fOldBlanking = 0, fOldExposures = 0;
};

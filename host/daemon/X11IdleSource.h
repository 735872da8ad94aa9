// The X server's idle time through the MIT-SCREEN-SAVER extension: the server's own screen-saver
// timer, set to the timeout, tells when it fires and when input (or an application's
// XResetScreenSaver, `xdg-screensaver reset`) ends it. The server is told that the saver is an
// external one (a 1x1 input-only window), so it blanks nothing itself. The screens go off and on
// through DPMS. The server's own settings are put back at the end.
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
    // The server's settings before, for the end.
    int16_t fOldTimeout = 0, fOldInterval = 0;
    uint8_t fOldBlanking = 0, fOldExposures = 0;
};

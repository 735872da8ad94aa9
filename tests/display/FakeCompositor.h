// A compositor of the test's own, on libwayland-server in a thread of its own: one 640x480
// output, wl_shm, and xdg-shell windows that it configures at once and whose frames it takes
// (releasing each buffer, answering each frame callback). It shows nothing; it is for what the
// compositors at hand do too rarely or not at all: a protocol error in the middle of a run, no
// shell, fractional scaling (which neither sway 1.7 nor weston 10 offers), and idle time through
// ext-idle-notify-v1 (which sway 1.7 does not offer either), idle and back when the test says, and
// output power (which sway 1.7 offers but cannot honour headless).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <wayland-util.h>

struct wl_display;
struct wl_event_source;

class FakeCompositor {
public:
    struct Options {
        // Offer xdg_wm_base (else there is no way to show a window).
        bool shell = true;
        // Posted on the surface when it commits its frame number `failAfter` + 1; 0: never.
        int failAfter = 0;
        std::string failMessage;
        // Offer fractional scaling (with the viewporter) and prefer this scale, in 120ths;
        // 0: neither.
        uint32_t preferredScale120 = 0;
        // Offer a seat and ext_idle_notifier_v1, and wlroots' output power management.
        bool idleNotifier = false;
    };

    // The size of the last buffer committed, and of the viewport's destination (0 x 0: none).
    struct Sizes {
        int32_t bufferWidth = 0, bufferHeight = 0;
        int32_t viewportWidth = 0, viewportHeight = 0;
    };

    // Listens on `folder`/wayland-fake.
    FakeCompositor(const std::string& folder, Options options);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // Empty when it is listening.
    const std::string& Error() const { return fError; }
    const std::string& Socket() const { return fSocket; }
    // Frames committed with a buffer so far.
    int Frames() const { return fFrames.load(); }
    Sizes LastSizes();

    // Tells every idle notification that the seat is idle (idled) or in use again (resumed).
    void SetIdle(bool idle);
    // The timeout of every idle notification asked for so far, in milliseconds, oldest first.
    std::vector<uint32_t> IdleTimeouts();
    // Every mode an output power control was set to (0 off, 1 on), oldest first; the fake
    // answers each with its mode event.
    std::vector<uint32_t> PowerModes();

    // For the request handlers.
    struct Handlers;

private:
    Options fOptions;
    std::string fSocket;
    std::string fError;
    wl_display* fDisplay = nullptr;
    int fStopFd = -1;
    wl_event_source* fStopSource = nullptr;
    std::atomic<int> fFrames { 0 };
    std::mutex fSizesLock;
    Sizes fSizes;
    std::thread fThread;
    // SetIdle's word to the compositor's thread.
    int fIdleFd = -1;
    wl_event_source* fIdleSource = nullptr;
    std::atomic<bool> fIdle { false };
    std::vector<uint32_t> fIdleTimeouts;
    std::vector<uint32_t> fPowerModes;
    // The live notifications; the compositor's thread only.
    wl_list fNotifications;
};

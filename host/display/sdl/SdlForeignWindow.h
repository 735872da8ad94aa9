// Another program's X11 window that the run draws into (--window-id, XSCREENSAVER_WINDOW, the root
// window), looked at through an X11WindowProbe of its own: checked before SDL is handed it (given
// a window that does not exist, SDL would have Xlib end the process), asked for its size and
// whether it is mapped now and then, and watched for exposure, since SDL does none of that for a
// window it did not make.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct SDL_Window;
class X11WindowProbe;

class SdlForeignWindow {
public:
    using Clock = std::chrono::steady_clock;
    // How often its size is asked for: each time is a round trip to the X server.
    static constexpr std::chrono::milliseconds kPollInterval { 200 };

    SdlForeignWindow();
    ~SdlForeignWindow();
    SdlForeignWindow(const SdlForeignWindow&) = delete;
    SdlForeignWindow& operator=(const SdlForeignWindow&) = delete;

    // The SDL window over the window `id` (without an id, the screen's root window); null with
    // *status and `error` set.
    SDL_Window* Open(std::optional<uint64> id, status_t* status, std::string* error);

    // Its size now; false when it is gone.
    bool CurrentSize(int32* width, int32* height);
    // Its size, when kPollInterval has passed since it was last asked for; nullopt otherwise, and
    // from the time it was found gone (Gone()).
    std::optional<std::pair<int32, int32>> PollSize();
    // Its owner destroyed it: nothing left to draw into.
    bool Gone() const { return fGone; }
    // Mapped, and all its ancestors too, when it was last asked for.
    bool Visible() const;
    // The monitor it lies on (WindowMonitor), counted as SdlMonitorList counts them; nullopt
    // when it lies on none alone or that cannot be said.
    std::optional<int32> Monitor();
    // Part of it was exposed since the last call (uncovered, mapped again, grown): what it showed
    // there is gone. Never blocks.
    bool TakeExposure();

    // After the SDL window is destroyed: SDL may still talk about it to the X server until then.
    void Close();

private:
    std::unique_ptr<X11WindowProbe> fProbe;
    uint64 fWindow = 0;
    Clock::time_point fNextPoll;
    bool fGone = false;
};

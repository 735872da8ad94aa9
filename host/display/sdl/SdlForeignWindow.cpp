/*
 * Keeps an X11 probe beside the SDL window made over another program's window, and answers later
 * questions about that window from the probe. Open sets up the probe and the id that the other
 * calls rely on; without a probe, size, place and exposure report nothing and Visible says true.
 * PollSize limits how often the server is asked and records when the window is gone, which holds
 * until Close.
 */
#include "display/sdl/SdlForeignWindow.h"

#include "display/WindowMonitor.h"
#include "display/sdl/SdlMonitorList.h"
#include "display/sdl/SdlVideo.h"
#include "display/x11/X11WindowProbe.h"

#include <SDL.h>
#include <cstdio>
#include <vector>

SdlForeignWindow::SdlForeignWindow() = default;

SdlForeignWindow::~SdlForeignWindow()
{
    Close();
}

SDL_Window* SdlForeignWindow::Open(
    std::optional<uint64> given, status_t* status, std::string* error)
{
    char name[32] = "root";
    // The id is written in hex for the error text, so id 255 gives "window 0xff: no such window".
    if (given)
        std::snprintf(name, sizeof(name), "0x%llx", static_cast<unsigned long long>(*given));
    auto fail = [&](status_t why, const std::string& reason) -> SDL_Window* {
        *status = why;
        if (error)
            *error = std::string("window ") + name + ": " + reason;
        return nullptr;
    };
    if (!SdlVideo::OnX11())
        return fail(B_UNSUPPORTED, "drawing into a window by id needs X11");
    fProbe = std::make_unique<X11WindowProbe>();
    std::string reason;
    if (fProbe->Open(&reason) != B_OK)
        return fail(B_ERROR, reason);
    const uint64 id = given ? *given : fProbe->DefaultRoot();
    int32 width, height;
    // Both calls must succeed before SDL_CreateWindowFrom below gets the id.
    if (!fProbe->GetSize(id, &width, &height) || !fProbe->WatchExposure(id))
        return fail(B_BAD_VALUE, "no such window");
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<void*>(uintptr_t(id)));
    if (!window) {
        *status = B_ERROR;
        if (error)
            *error = std::string("cannot use window ") + name + ": " + SDL_GetError();
        return nullptr;
    }
    fWindow = id;
    // Due at once, so the first PollSize asks the server without waiting.
    fNextPoll = Clock::now();
    *status = B_OK;
    return window;
}

bool SdlForeignWindow::CurrentSize(int32* width, int32* height)
{
    return fProbe && fProbe->GetSize(fWindow, width, height);
}

std::optional<std::pair<int32, int32>> SdlForeignWindow::PollSize()
{
    const Clock::time_point now = Clock::now();
    if (fGone || now < fNextPoll)
        return std::nullopt;
    // Counted from this call and not from the old deadline, so a late caller causes no burst:
    // asked at 450 ms, it asks again from 650 ms on.
    fNextPoll = now + kPollInterval;
    int32 width, height;
    if (!CurrentSize(&width, &height)) {
        // One failed query is final: later polls return above without asking the server.
        fGone = true;
        return std::nullopt;
    }
    return std::make_pair(width, height);
}

bool SdlForeignWindow::Visible() const
{
    return !fProbe || fProbe->WasViewable();
}

std::optional<int32> SdlForeignWindow::Monitor()
{
    int32 x, y, width, height;
    if (!fProbe || !fProbe->GetPlace(fWindow, &x, &y) || !CurrentSize(&width, &height))
        return std::nullopt;
    std::vector<MonitorGeometry> monitors;
    std::string error;
    if (SdlMonitorList::List(&monitors, &error) != B_OK)
        return std::nullopt;
    return WindowMonitor::Of(monitors, x, y, width, height);
}

bool SdlForeignWindow::TakeExposure()
{
    return fProbe && fProbe->TakeExposure();
}

void SdlForeignWindow::Close()
{
    if (fProbe) {
        fProbe->Close();
        fProbe.reset();
    }
    fWindow = 0;
    fGone = false;
}

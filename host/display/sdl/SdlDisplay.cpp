#include "display/sdl/SdlDisplay.h"

#include "display/DisplayEnvironment.h"
#include "display/DisplayScale.h"
#include "display/WindowEvents.h"
#include "display/sdl/SdlEvents.h"
#include "display/sdl/SdlForeignWindow.h"
#include "display/sdl/SdlMonitorList.h"
#include "display/sdl/SdlOwnWindow.h"
#include "display/sdl/SdlPresenter.h"
#include "display/sdl/SdlVideo.h"
#include "display/x11/X11ErrorGuard.h"
#include "display/x11/X11Resources.h"
#include "display/x11/X11WindowMapper.h"

#include <SDL.h>
#include <cstdlib>
#include <optional>

const DisplayDriver SdlDisplay::kDriver { "sdl", SdlDisplay::Available, SdlDisplay::Create,
    SdlMonitorList::List };

bool SdlDisplay::Available(const DisplayRequest& request, std::string* why)
{
    using Forced = DisplayEnvironment::Forced;
    const Forced forced = DisplayEnvironment::ForcedKind();
    if (request.headless || forced == Forced::headless || forced == Forced::wayland)
        return false;
    if (forced == Forced::x11)
        return true;
    // With nothing named, SDL's probing would only print complaints of its own, and a run needs
    // no screen to go on headless.
    if (!SdlVideo::Named()) {
        *why = DisplayEnvironment::kNoDisplay;
        return false;
    }
    // Another program's window is an X11 window; a compositor alone has none to draw into.
    if ((request.windowId || request.rootWindow) && !DisplayEnvironment::IsSet("DISPLAY")
        && !DisplayEnvironment::IsSet("SDL_VIDEODRIVER"))
        return false;
    return true;
}

std::unique_ptr<Display> SdlDisplay::Create(std::string* error)
{
    if (!SdlVideo::Init(error))
        return nullptr;
    return std::make_unique<SdlDisplay>();
}

SdlDisplay::SdlDisplay() = default;

SdlDisplay::~SdlDisplay()
{
    Close();
    // All of SDL, not just video: SDL_Quit also ends its D-Bus connection, which it opened
    // with the video subsystem. Nothing else in saverhost uses SDL. Not on a connection the
    // server dropped: SDL would wait for its answers for ever.
    if (!fGuard || !fGuard->ConnectionLost())
        SDL_Quit();
    // After SDL has closed its connection: closing one that the server dropped is an X error too.
    fGuard.reset();
}

status_t SdlDisplay::OpenWindow(
    const DisplayRequest& request, OpenedWindow* opened, std::string* error)
{
    status_t status = B_OK;
    opened->foreign = request.windowId || request.rootWindow;
    if (opened->foreign) {
        fForeign = std::make_unique<SdlForeignWindow>();
        fSdlWindow = fForeign->Open(request.windowId, &status, error);
        if (status == B_OK)
            opened->monitor = fForeign->Monitor();
    } else {
        fSdlWindow = SdlOwnWindow::Create(request, &status, error);
    }
    if (status != B_OK)
        return status;
    fWindowId = SDL_GetWindowID(fSdlWindow);
    fPresenter = SdlPresenter::Create(fSdlWindow, opened->foreign, error);
    if (!fPresenter)
        return B_ERROR;
    fHideCursor = request.mode == HostMode::save && !opened->foreign
        && (request.fullscreen || request.span || request.monitor || !request.monitorName.empty());
    return B_OK;
}

void SdlDisplay::SetIcon(const rgb_color* pixels, int32 side)
{
    // rgb_color is red, green, blue, alpha in memory: RGBA32. SDL copies the pixels.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<rgb_color*>(pixels),
        int(side), int(side), 32, int(side) * int(sizeof(rgb_color)), SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    SDL_SetWindowIcon(fSdlWindow, icon);
    SDL_FreeSurface(icon);
}

status_t SdlDisplay::ShowWindow(OpenedWindow* opened, std::string* error)
{
    if (!fForeign) {
        GuardConnection();
        ShowOwnWindow();
    }
    if (!CurrentSize(&opened->width, &opened->height)) {
        if (error)
            *error = std::string("cannot get the window's size: ") + SDL_GetError();
        return B_ERROR;
    }
    if (fHideCursor)
        SDL_ShowCursor(SDL_DISABLE);

    int rate = FrameSchedule::kDefaultRate;
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(fSdlWindow);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0)
        rate = mode.refresh_rate;
    opened->frameInterval = FrameSchedule::IntervalForRate(rate);
    opened->pacedByDisplay = fPresenter->PacedByDisplay();
    opened->scale = FindScale();
    return B_OK;
}

void SdlDisplay::ShowOwnWindow()
{
    // A window manager may give the window another size than it asked for (a tiling one, the
    // tile's): the size read next, which the add-on starts at, is the one it gave.
    const X11WindowMapper::Answer answer = X11WindowMapper::MapAndWait(fSdlWindow);
    // SDL finds the window mapped and only takes note. One that the window manager has not mapped
    // yet shows when it does (SDL sees the map); SDL's own show would wait for that without end.
    if (!answer.asked || answer.mapped)
        SDL_ShowWindow(fSdlWindow);
    fWindowId = SDL_GetWindowID(fSdlWindow);
    SDL_PumpEvents();
}

void SdlDisplay::GuardConnection()
{
    if (!fGuard)
        fGuard = std::make_unique<X11ErrorGuard>();
    fGuard->Install(fSdlWindow);
}

double SdlDisplay::FindScale() const
{
    std::optional<double> dpi;
    float diagonal = 0;
    int index = SDL_GetWindowDisplayIndex(fSdlWindow);
    if (index >= 0 && SDL_GetDisplayDPI(index, &diagonal, nullptr, nullptr) == 0)
        dpi = DisplayScale::FromDpi(diagonal);
    return DisplayScale::Choose(DisplayScale::FromResources(X11Resources::Of(fSdlWindow).c_str()),
        DisplayScale::FromGdkScale(std::getenv("GDK_SCALE")), dpi);
}

bool SdlDisplay::CurrentSize(int32* width, int32* height)
{
    if (fForeign)
        return fForeign->CurrentSize(width, height);
    return fPresenter->DrawableSize(width, height);
}

void SdlDisplay::PollWindow(WindowEvents& events)
{
    if (fForeign && fForeign->Gone())
        events.Closed();
    SdlEvents::Pump(fWindowId, fGuard.get(), events);
    // Destroyed by another client, or the server dropped us: a close, not a failure.
    if (fGuard && (fGuard->WindowGone() || fGuard->ConnectionLost()))
        events.Closed();
    if (!fSdlWindow)
        return;

    if (!fForeign) {
        int32 width, height;
        if (CurrentSize(&width, &height))
            events.SizeIs(width, height);
        return;
    }
    // Its owner's background, or what covered it, is there now.
    if (fForeign->TakeExposure())
        events.PictureLost();
    const std::optional<std::pair<int32, int32>> size = fForeign->PollSize();
    if (fForeign->Gone()) {
        events.Closed();
    } else if (size && size->first > 0 && size->second > 0
        && (size->first != Width() || size->second != Height())) {
        // SDL does not follow a foreign window's size by itself; its renderer draws at the size
        // it knows.
        SDL_SetWindowSize(fSdlWindow, size->first, size->second);
        events.SizeIs(size->first, size->second);
    }
}

void SdlDisplay::RaiseWindow()
{
    // The window manager may refuse.
    if (fSdlWindow)
        SDL_RaiseWindow(fSdlWindow);
}

bool SdlDisplay::WindowVisible()
{
    if (fForeign)
        return fForeign->Visible();
    return !(SDL_GetWindowFlags(fSdlWindow) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

bool SdlDisplay::PrepareFrame(const Framebuffer& shadow, int32* width, int32* height)
{
    bool lost = false;
    if (!fPresenter->Prepare(shadow.Width(), shadow.Height(), width, height, &lost))
        return false;
    if (lost)
        PictureLost();
    return true;
}

bool SdlDisplay::ShowPieces(const std::vector<FramePiece>& pieces)
{
    return fPresenter->Show(pieces);
}

void SdlDisplay::CloseWindow()
{
    const bool connectionLost = fGuard && fGuard->ConnectionLost();
    if (connectionLost) {
        // SDL's teardown waits for the server's answers (an unmap, say), which never come; the
        // window, renderer and texture went with the connection. Left to the process's end.
        if (fPresenter)
            fPresenter->Abandon();
        fSdlWindow = nullptr;
    }
    fPresenter.reset();
    if (fSdlWindow) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(fSdlWindow);
        fSdlWindow = nullptr;
        if (fGuard)
            fGuard->Settle();
    }
    // After the window: SDL may still talk about it to the X server until it is gone.
    fForeign.reset();
    fWindowId = 0;
    fHideCursor = false;
}

#include "display/sdl/SdlDisplay.h"

#include "display/DisplayEnvironment.h"
#include "display/DisplayScale.h"
#include "display/FpsOverlay.h"
#include "display/x11/MonitorList.h"
#include "display/x11/X11ErrorGuard.h"
#include "display/x11/X11Resources.h"
#include "display/x11/X11WindowProbe.h"
#include "interface/BWindow.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kDefaultRefreshRate = 60;

std::string sdl_error(const char* what)
{
    return std::string(what) + ": " + SDL_GetError();
}

} // namespace

std::unique_ptr<Display> SdlDisplay::Create(std::string* error)
{
    // A driver the user named is taken as it is. Otherwise only the display the environment
    // names: left to itself, SDL would go on to Wayland's default socket and then to its
    // offscreen driver, which shows nothing.
    const bool userChose = DisplayEnvironment::IsSet("SDL_VIDEODRIVER");
    const bool x11 = DisplayEnvironment::IsSet("DISPLAY");
    const bool wayland = DisplayEnvironment::IsSet("WAYLAND_DISPLAY");
    if (!userChose)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");

    std::string reason;
    if (!InitVideo(&reason)) {
        *error = userChose ? "cannot open a display with SDL_VIDEODRIVER="
                + std::string(std::getenv("SDL_VIDEODRIVER")) + ": " + reason
                           : "cannot open display " + DisplayEnvironment::DisplayName();
        return nullptr;
    }
    std::unique_ptr<Display> display(new SdlDisplay());
    // SDL may settle for a driver that shows nothing, or one for a console: not the display the
    // environment names.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (userChose
        || (driver != nullptr
            && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)))
        return display;
    *error = "cannot open display " + DisplayEnvironment::DisplayName() + " (only SDL's "
        + (driver ? driver : "unknown") + " driver is available)";
    return nullptr;
}

bool SdlDisplay::InitVideo(std::string* why)
{
    // saverhost watches its own signals; and a screen saver must not stop the system's screen
    // saver or locker from starting.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    return true;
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

status_t SdlDisplay::Open(const DisplayRequest& request, std::string* error)
{
    Close();
    if (request.sizeGiven && (request.width <= 0 || request.height <= 0)) {
        if (error)
            *error = "the window size must be positive";
        return B_BAD_VALUE;
    }

    status_t status = request.windowId || request.rootWindow
        ? CreateForeignWindow(request.windowId, error)
        : CreateOwnWindow(request, error);
    if (status == B_OK)
        status = CreatePresenter(error);
    if (status == B_OK && !fForeign) {
        SetIcon(request);
        SDL_ShowWindow(fSdlWindow);
        fWindowId = SDL_GetWindowID(fSdlWindow);
        GuardConnection();
    }
    if (status == B_OK && !CurrentSize(&fWidth, &fHeight)) {
        if (error)
            *error = sdl_error("cannot get the window's size");
        status = B_ERROR;
    }
    if (status != B_OK) {
        Close();
        return status;
    }

    bool saving = request.mode == HostMode::save;
    fInput = InputExitPolicy(saving && request.exitOnInput && !fForeign);
    if (saving && !fForeign && (request.fullscreen || request.span || request.monitor))
        SDL_ShowCursor(SDL_DISABLE);
    if (request.showFps)
        fOverlay = std::make_unique<FpsOverlay>();

    int rate = kDefaultRefreshRate;
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(fSdlWindow);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate >= 24
        && mode.refresh_rate <= 500)
        rate = mode.refresh_rate;
    fFrameInterval = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate;
    fScale = FindScale();
    return B_OK;
}

void SdlDisplay::GuardConnection()
{
    if (!fGuard)
        fGuard = std::make_unique<X11ErrorGuard>();
    fGuard->Install(fSdlWindow);
}

void SdlDisplay::SetIcon(const DisplayRequest& request)
{
    int side = int(request.iconSide);
    if (side <= 0 || request.icon.size() != size_t(side) * size_t(side))
        return;
    // rgb_color is red, green, blue, alpha in memory: RGBA32. SDL copies the pixels.
    SDL_Surface* icon
        = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<rgb_color*>(request.icon.data()), side,
            side, 32, side * int(sizeof(rgb_color)), SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    SDL_SetWindowIcon(fSdlWindow, icon);
    SDL_FreeSurface(icon);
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

status_t SdlDisplay::CreateOwnWindow(const DisplayRequest& request, std::string* error)
{
    const char* title = request.title.empty() ? "saverhost" : request.title.c_str();
    // Hidden until the renderer exists: an OpenGL renderer may have SDL make the window afresh,
    // and nobody should see (or find) the first one.
    uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    int x = int(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    int y = int(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    int width = request.sizeGiven ? request.width : kDefaultWidth;
    int height = request.sizeGiven ? request.height : kDefaultHeight;

    if (request.monitor) {
        // A borderless window over the monitor: SDL's full screen covers one of its displays,
        // and on X11 a display may hold several monitors.
        std::vector<MonitorGeometry> monitors;
        std::string reason;
        if (MonitorList::List(&monitors, &reason) != B_OK) {
            if (error)
                *error = "cannot find the monitors: " + reason;
            return B_ERROR;
        }
        if (*request.monitor < 0 || size_t(*request.monitor) >= monitors.size()) {
            if (error)
                *error = "there is no monitor " + std::to_string(*request.monitor)
                    + " (the display has " + std::to_string(monitors.size()) + ", counted from 0)";
            return B_BAD_VALUE;
        }
        const MonitorGeometry& monitor = monitors[size_t(*request.monitor)];
        x = monitor.x, y = monitor.y, width = monitor.width, height = monitor.height;
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    } else if (request.span) {
        // One borderless window over the union of every display's bounds.
        int count = SDL_GetNumVideoDisplays();
        SDL_Rect all { 0, 0, 0, 0 };
        for (int i = 0; i < count; i++) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(i, &bounds) != 0)
                continue;
            if (all.w == 0 || all.h == 0)
                all = bounds;
            else
                SDL_UnionRect(&all, &bounds, &all);
        }
        if (all.w <= 0 || all.h <= 0) {
            if (error)
                *error = sdl_error("cannot find the displays' bounds");
            return B_ERROR;
        }
        x = all.x, y = all.y, width = all.w, height = all.h;
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    } else if (request.fullscreen) {
        // The desktop's own resolution: no mode change.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            width = desktop.w, height = desktop.h;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (request.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }

    fSdlWindow = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!fSdlWindow) {
        if (error)
            *error = sdl_error("cannot open a window");
        return B_ERROR;
    }
    if (request.span || request.monitor)
        SDL_SetWindowPosition(fSdlWindow, x, y);
    fWindowId = SDL_GetWindowID(fSdlWindow);
    return B_OK;
}

status_t SdlDisplay::CreateForeignWindow(std::optional<uint64> given, std::string* error)
{
    char name[32] = "root";
    if (given)
        std::snprintf(name, sizeof(name), "0x%llx", static_cast<unsigned long long>(*given));
    if (std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") != "x11") {
        if (error)
            *error = std::string("window ") + name + ": drawing into a window by id needs X11";
        return B_UNSUPPORTED;
    }
    // Check the id first: handed a window that does not exist, SDL would have Xlib end the
    // process.
    fProbe = std::make_unique<X11WindowProbe>();
    std::string reason;
    if (fProbe->Open(&reason) != B_OK) {
        if (error)
            *error = std::string("window ") + name + ": " + reason;
        return B_ERROR;
    }
    uint64 id = given ? *given : fProbe->DefaultRoot();
    int32 width, height;
    if (!fProbe->GetSize(id, &width, &height)) {
        if (error)
            *error = std::string("window ") + name + ": no such window";
        return B_BAD_VALUE;
    }
    fSdlWindow = SDL_CreateWindowFrom(reinterpret_cast<void*>(uintptr_t(id)));
    if (!fSdlWindow) {
        if (error)
            *error = sdl_error((std::string("cannot use window ") + name).c_str());
        return B_ERROR;
    }
    fForeign = true;
    fForeignWindow = id;
    fWindowId = SDL_GetWindowID(fSdlWindow);
    fNextForeignPoll = Clock::now();
    return B_OK;
}

status_t SdlDisplay::CreateRenderer(bool software, std::string* error)
{
    // A foreign window has whatever visual its owner chose, so it gets the software renderer,
    // which needs none in particular.
    if (!software)
        fRenderer = SDL_CreateRenderer(
            fSdlWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    else
        // Or SDL backs the window's surface with OpenGL after all, and Mesa's software GL clears
        // hundreds of megabytes a frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!fRenderer)
        fRenderer = SDL_CreateRenderer(fSdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!fRenderer) {
        if (error)
            *error = sdl_error("cannot draw in the window");
        return B_ERROR;
    }
    SDL_RendererInfo info;
    fVsync = SDL_GetRendererInfo(fRenderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    return B_OK;
}

status_t SdlDisplay::CreatePresenter(std::string* error)
{
    const char* wanted = std::getenv("SAVERHOST_PRESENT");
    if (wanted == nullptr || std::string(wanted) != "renderer") {
        // The video driver's own framebuffer (X11: a shared-memory image), not a texture that SDL
        // would draw through a renderer of its own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(fSdlWindow) != nullptr) {
            fUseSurface = true;
            return B_OK;
        }
    }
    return CreateRenderer(fForeign, error);
}

bool SdlDisplay::CurrentSize(int32* width, int32* height)
{
    if (fForeign && fProbe)
        return fProbe->GetSize(fForeignWindow, width, height);
    int w = 0, h = 0;
    // The drawable, in pixels: larger than the window's size on a HiDPI display.
    if (fUseSurface)
        SDL_GetWindowSizeInPixels(fSdlWindow, &w, &h);
    else if (SDL_GetRendererOutputSize(fRenderer, &w, &h) != 0)
        return false;
    if (w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

void SdlDisplay::Attach(BWindow* window)
{
    fWindow = window;
    fNextFrame = Clock::now();
    fOverlayArea = PixelRect {};
    fWholeFrameDue = true;
}

void SdlDisplay::HandleEvent(const SDL_Event& event, DisplayEvents* events)
{
    switch (event.type) {
    case SDL_QUIT:
        events->closed = true;
        break;
    case SDL_SYSWMEVENT:
        if (fGuard)
            fGuard->See(event);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != fWindowId)
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            events->closed = true;
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_ENTER:
            fInput.Rebase();
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_EXPOSED:
            // What the screen showed may be gone.
            fWholeFrameDue = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (fInput.KeyPressed())
            events->endedByInput = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
        if (fInput.ButtonPressed())
            events->endedByInput = true;
        break;
    case SDL_MOUSEMOTION:
        if (fInput.PointerAt(event.motion.x, event.motion.y))
            events->endedByInput = true;
        break;
    default:
        break;
    }
}

DisplayEvents SdlDisplay::Poll()
{
    DisplayEvents events;
    events.closed = fForeignGone;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleEvent(event, &events);
    // Destroyed by another client, or the server dropped us: a close, not a failure.
    if (fGuard && (fGuard->WindowGone() || fGuard->ConnectionLost()))
        events.closed = true;
    if (!fSdlWindow)
        return events;

    int32 width = fWidth, height = fHeight;
    bool known = true;
    if (fForeign) {
        // Asked for now and then: it is a round trip to the X server.
        Clock::time_point now = Clock::now();
        if (now >= fNextForeignPoll) {
            fNextForeignPoll = now + kForeignPollInterval;
            known = CurrentSize(&width, &height);
            if (!known) {
                // The window's owner destroyed it: nothing left to draw into.
                fForeignGone = true;
                events.closed = true;
            }
        }
    } else {
        known = CurrentSize(&width, &height);
    }
    if (known && (width != fWidth || height != fHeight) && width > 0 && height > 0) {
        fWidth = width;
        fHeight = height;
        // SDL does not follow a foreign window's size by itself; its renderer draws at the size
        // it knows.
        if (fForeign)
            SDL_SetWindowSize(fSdlWindow, width, height);
        if (fWindow)
            fWindow->ResizeTo(float(width - 1), float(height - 1)); // inclusive edges
        events.resized = true;
        events.width = width;
        events.height = height;
    }

    // BWindow::Activate() asks for the front and the focus; the window manager may refuse. A
    // foreign window's place is its owner's business.
    if (fWindow && fWindow->TakeActivationRequest() && !fForeign)
        SDL_RaiseWindow(fSdlWindow);
    return events;
}

bool SdlDisplay::EnsureTexture(int32 width, int32 height)
{
    if (fTexture && fTextureWidth == width && fTextureHeight == height)
        return true;
    if (fTexture)
        SDL_DestroyTexture(fTexture);
    // rgb_color is red, green, blue, alpha in memory: RGBA32 whatever the byte order. The add-on
    // paints alpha 0 where it means opaque black, so alpha must be ignored: no blending.
    fTexture = SDL_CreateTexture(
        fRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!fTexture) {
        fTextureWidth = fTextureHeight = 0;
        return false;
    }
    SDL_SetTextureBlendMode(fTexture, SDL_BLENDMODE_NONE);
    fTextureWidth = width;
    fTextureHeight = height;
    fOverlayArea = PixelRect {};
    return true;
}

void SdlDisplay::Upload(const PixelRect& rect)
{
    PixelRect clipped { std::max(rect.x0, 0), std::max(rect.y0, 0),
        std::min(rect.x1, fShadow->Width()), std::min(rect.y1, fShadow->Height()) };
    if (clipped.IsEmpty())
        return;
    SDL_Rect area { clipped.x0, clipped.y0, clipped.Width(), clipped.Height() };
    const rgb_color* first = fShadow->Pixels().data()
        + size_t(clipped.y0) * size_t(fShadow->Width()) + size_t(clipped.x0);
    SDL_UpdateTexture(fTexture, &area, first, fShadow->Width() * int(sizeof(rgb_color)));
}

void SdlDisplay::UploadOverlay()
{
    PixelRect area = fOverlay->Area(fShadow->Width(), fShadow->Height());
    // Where the read-out was and is no more shows the picture again.
    if (!fOverlayArea.IsEmpty())
        Upload(fOverlayArea);
    fOverlayArea = area;
    if (area.IsEmpty())
        return;
    fOverlay->Compose(*fShadow, area, &fOverlayPixels);
    SDL_Rect rect { area.x0, area.y0, area.Width(), area.Height() };
    SDL_UpdateTexture(
        fTexture, &rect, fOverlayPixels.data(), area.Width() * int(sizeof(rgb_color)));
}

void SdlDisplay::Present()
{
    Clock::time_point started = Clock::now();
    if (fWindow && (fRenderer || fUseSurface)) {
        if (!fShadow)
            fShadow = std::make_unique<Framebuffer>(fWidth, fHeight);
        int32 oldWidth = fShadow->Width(), oldHeight = fShadow->Height();
        fWindow->PresentInto(*fShadow, &fChanged);
        if (oldWidth != fShadow->Width() || oldHeight != fShadow->Height())
            fWholeFrameDue = true;
        bool overlayChanged = fOverlay && fOverlay->Update(fWindow->Stats(), Clock::now());
        if (!Visible()) {
            fWholeFrameDue = true;
        } else {
            if (fWholeFrameDue)
                fChanged.assign(1, fShadow->Rect());
            if (fUseSurface)
                ShowOnSurface(overlayChanged);
            else
                ShowWithRenderer(overlayChanged);
        }
    }
    Pace(started);
}

bool SdlDisplay::Visible()
{
    if (fForeign)
        return !fProbe || fProbe->WasViewable();
    return !(SDL_GetWindowFlags(fSdlWindow) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

void SdlDisplay::CountUpload(const PixelRect& rect)
{
    fPixelsUploaded += uint64(rect.Width()) * uint64(rect.Height());
}

bool SdlDisplay::OverlayUnderChange(const PixelRect& area) const
{
    for (const PixelRect& rect : fChanged)
        if (!(rect & area).IsEmpty())
            return true;
    return false;
}

void SdlDisplay::ShowOnSurface(bool overlayChanged)
{
    SDL_Surface* surface = SDL_GetWindowSurface(fSdlWindow);
    if (surface == nullptr)
        return;
    const PixelRect bounds { 0, 0, std::min(surface->w, fShadow->Width()),
        std::min(surface->h, fShadow->Height()) };
    std::vector<SDL_Rect> rects;
    // Converts `rect` of a picture whose first row starts at `pixels` into the surface.
    auto put = [&](const PixelRect& rect, const rgb_color* pixels, int32 pitch) {
        uint8* target = static_cast<uint8*>(surface->pixels) + size_t(rect.y0) * surface->pitch
            + size_t(rect.x0) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(rect.Width(), rect.Height(), SDL_PIXELFORMAT_RGBA32, pixels,
            pitch * int(sizeof(rgb_color)), surface->format->format, target, surface->pitch);
        rects.push_back(SDL_Rect { rect.x0, rect.y0, rect.Width(), rect.Height() });
        CountUpload(rect);
    };
    auto putShadow = [&](const PixelRect& rect) {
        const PixelRect r = rect & bounds;
        if (!r.IsEmpty())
            put(r, fShadow->Row(r.y0) + r.x0, fShadow->Width());
    };
    for (const PixelRect& rect : fChanged)
        putShadow(rect);
    if (fOverlay) {
        const PixelRect area = fOverlay->Area(bounds.Width(), bounds.Height());
        if (overlayChanged || fWholeFrameDue || !(area == fOverlayArea)
            || OverlayUnderChange(area)) {
            // Where the read-out was and is no more shows the picture again.
            if (!(area == fOverlayArea))
                putShadow(fOverlayArea);
            fOverlayArea = area;
            if (!area.IsEmpty()) {
                fOverlay->Compose(*fShadow, area, &fOverlayPixels);
                put(area, fOverlayPixels.data(), area.Width());
            }
        }
    }
    if (rects.empty())
        return;
    SDL_UpdateWindowSurfaceRects(fSdlWindow, rects.data(), int(rects.size()));
    fFramesUploaded++;
    fWholeFrameDue = false;
}

void SdlDisplay::ShowWithRenderer(bool overlayChanged)
{
    const int32 width = fShadow->Width(), height = fShadow->Height();
    const bool fresh = !fTexture || fTextureWidth != width || fTextureHeight != height;
    if (!EnsureTexture(width, height))
        return;
    if (fresh)
        fChanged.assign(1, fShadow->Rect());
    const bool overlayDue = fOverlay
        && (overlayChanged || fresh || OverlayUnderChange(fOverlay->Area(width, height)));
    if (fChanged.empty() && !overlayDue)
        return;
    for (const PixelRect& rect : fChanged) {
        Upload(rect);
        CountUpload(rect);
    }
    if (overlayDue)
        UploadOverlay();
    SDL_RenderCopy(fRenderer, fTexture, nullptr, nullptr);
    SDL_RenderPresent(fRenderer);
    fFramesUploaded++;
    fWholeFrameDue = false;
}

void SdlDisplay::Pace(Clock::time_point started)
{
    // With vsync the present itself waited for the display. Without it (the software renderer,
    // a hidden window), keep to the display's rate on a fixed schedule, as the headless backend
    // does.
    Clock::time_point now = Clock::now();
    if (fVsync && now - started >= fFrameInterval / 2) {
        fNextFrame = now;
        return;
    }
    fNextFrame += fFrameInterval;
    if (fNextFrame < now - fFrameInterval)
        fNextFrame = now;
    else if (fNextFrame > now)
        std::this_thread::sleep_until(fNextFrame);
}

void SdlDisplay::Close()
{
    fWindow = nullptr;
    fOverlay.reset();
    fOverlayArea = PixelRect {};
    if (fGuard && fGuard->ConnectionLost()) {
        // SDL's teardown waits for the server's answers (an unmap, say), which never come; the
        // window, renderer and texture went with the connection. Left to the process's end.
        fTexture = nullptr;
        fRenderer = nullptr;
        fSdlWindow = nullptr;
    }
    if (fTexture) {
        SDL_DestroyTexture(fTexture);
        fTexture = nullptr;
    }
    fTextureWidth = fTextureHeight = 0;
    if (fRenderer) {
        SDL_DestroyRenderer(fRenderer);
        fRenderer = nullptr;
    }
    if (fSdlWindow) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(fSdlWindow);
        fSdlWindow = nullptr;
        if (fGuard)
            fGuard->Settle();
    }
    // After the window: SDL may still talk about it to the X server until it is gone.
    if (fProbe) {
        fProbe->Close();
        fProbe.reset();
    }
    fForeign = false;
    fForeignGone = false;
    fWindowId = 0;
    fUseSurface = false;
    fWholeFrameDue = true;
}

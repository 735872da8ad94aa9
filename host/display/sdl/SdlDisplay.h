// The on-screen backend: an SDL2 window of its own (sized, full-screen on the primary display,
// covering one monitor, or spanning every display), or an existing X11 window named by id. Its own
// windows carry the add-on's icon; one that another client destroys, or a connection that the X
// server drops, ends the run as a close does. Frames go from the backend's
// shadow of the window's framebuffer to the window's surface, only the rectangles that changed
// (SDL_UpdateWindowSurfaceRects: on X11 a shared-memory image put of the changed band), which
// costs both saverhost and an X server without a GPU far less than drawing a whole frame through
// a renderer 60 times a second. A frame in which nothing changed sends nothing, and nothing is
// sent while the window is hidden, minimised or unmapped; when it shows again, or is exposed, the
// whole picture is sent once. When the window has no surface, or SAVERHOST_PRESENT=renderer (for
// comparing), frames go through a renderer and a streaming texture instead, still only when
// something changed.
//
// In `save` with a window of its own, a key, a mouse button or a pointer move of more than a few
// pixels ends the run (unless exitOnInput is off). In a foreign window the screen-saver daemon that
// owns it watches the input and ends the run itself.
#pragma once

#include "display/Display.h"
#include "display/InputExitPolicy.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
class FpsOverlay;
class X11ErrorGuard;
class X11WindowProbe;

class SdlDisplay : public Display {
public:
    static constexpr int32 kDefaultWidth = 800;
    static constexpr int32 kDefaultHeight = 600;
    // How often a foreign window's size is asked for.
    static constexpr std::chrono::milliseconds kForeignPollInterval { 200 };
    using Clock = std::chrono::steady_clock;

    // The backend for the display the environment names (SdlVideo); null with `error` set when
    // that display cannot be reached, or SDL could only offer a driver that shows nothing there.
    static std::unique_ptr<Display> Create(std::string* error);

    // The video subsystem must be initialised (Create does it); the destructor ends it.
    SdlDisplay();
    ~SdlDisplay() override;

    const char* Name() const override { return "sdl"; }
    status_t Open(const DisplayRequest& request, std::string* error) override;
    int32 Width() const override { return fWidth; }
    int32 Height() const override { return fHeight; }
    void Attach(BWindow* window) override;
    DisplayEvents Poll() override;
    void Present() override;
    double Scale() const override { return fScale; }
    const Framebuffer* Shadow() const override { return fShadow.get(); }
    uint64 FramesUploaded() const override { return fFramesUploaded; }
    uint64 PixelsUploaded() const override { return fPixelsUploaded; }
    void Close() override;

private:
    status_t CreateOwnWindow(const DisplayRequest& request, std::string* error);
    // Without an id, the root window.
    status_t CreateForeignWindow(std::optional<uint64> id, std::string* error);
    status_t CreateRenderer(bool software, std::string* error);
    void HandleEvent(const SDL_Event& event, DisplayEvents* events);
    bool CurrentSize(int32* width, int32* height);
    bool EnsureTexture(int32 width, int32 height);
    void Upload(const PixelRect& rect);
    void UploadOverlay();
    status_t CreatePresenter(std::string* error);
    bool Visible();
    // The rectangles to send this frame: what changed, and where the read-out was and is.
    void ShowOnSurface(bool overlayChanged);
    void ShowWithRenderer(bool overlayChanged);
    bool OverlayUnderChange(const PixelRect& area) const;
    void CountUpload(const PixelRect& rect);
    void Pace(Clock::time_point started);
    // Once the window exists: X errors and a lost connection end the run instead of the process.
    void GuardConnection();
    void SetIcon(const DisplayRequest& request);
    double FindScale() const;

    SDL_Window* fSdlWindow = nullptr;
    SDL_Renderer* fRenderer = nullptr;
    SDL_Texture* fTexture = nullptr;
    uint32 fWindowId = 0;
    int32 fTextureWidth = 0;
    int32 fTextureHeight = 0;
    bool fVsync = false;
    Clock::duration fFrameInterval {};
    Clock::time_point fNextFrame;

    std::unique_ptr<X11WindowProbe> fProbe;
    uint64 fForeignWindow = 0;
    bool fForeign = false;
    Clock::time_point fNextForeignPoll;
    bool fForeignGone = false;

    int32 fWidth = 0;
    int32 fHeight = 0;
    BWindow* fWindow = nullptr;
    std::unique_ptr<Framebuffer> fShadow;
    InputExitPolicy fInput { false };

    std::unique_ptr<X11ErrorGuard> fGuard;
    double fScale = 1;

    std::unique_ptr<FpsOverlay> fOverlay;
    PixelRect fOverlayArea;
    std::vector<rgb_color> fOverlayPixels;

    // The window's surface is where frames go; otherwise fRenderer.
    bool fUseSurface = false;
    // The screen does not hold the picture (never had it, lost it while hidden, or exposed).
    bool fWholeFrameDue = true;
    // What changed in the frame being presented.
    std::vector<PixelRect> fChanged;
    uint64 fFramesUploaded = 0;
    uint64 fPixelsUploaded = 0;
};

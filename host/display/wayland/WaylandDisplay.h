// The native Wayland backend, on libwayland-client.
//
// - A `save` run that covers an output (--fullscreen, --monitor) is a layer surface on the
//   overlay layer, above every window, where the compositor offers the wlr layer shell (sway,
//   Hyprland, river, labwc, Wayfire, KDE); elsewhere (GNOME, weston) a full-screen xdg-toplevel
//   on that output. Other runs are windows: an xdg-toplevel titled as on X11 with the app id
//   "saverhost", decorated by the compositor where it offers xdg-decoration, sized by its
//   configure events (the attached window follows).
// - Presenting: wl_shm buffers taken in turn, only the changed rectangles copied and damaged, a
//   frame sent only when the compositor asks for one (a hidden surface gets nothing), nothing at
//   all for a frame in which nothing changed; HiDPI through the output's scale.
// - Input: in `save`, a key, a button, the wheel or a pointer moved beyond the X11 backend's
//   threshold ends the run.
// - The end: the surface closed by the compositor, its output removed, or the connection lost
//   end the run as a close does; a protocol error ends it with the compositor's message as a
//   failure.
// - There is no window of another program to draw into on Wayland: --window-id and -root are
//   errors, and so is --span (each output has surfaces of its own; --all-monitors covers them).
#pragma once

#include "display/Display.h"
#include "display/InputExitPolicy.h"
#include "display/wayland/SurfaceRole.h"
#include "display/wayland/WaylandSeat.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FpsOverlay;
class WaylandConnection;
class WaylandCursor;
class WaylandOutput;
class WaylandSurface;

class WaylandDisplay : public Display, private WaylandInputSink {
public:
    static constexpr int32 kDefaultWidth = 800;
    static constexpr int32 kDefaultHeight = 600;
    static constexpr int kDefaultRefreshHz = 60;
    // Configured sizes beyond this are taken for a fault, not an output; no picture is larger.
    static constexpr int32 kLargestSide = 16384;
    using Clock = std::chrono::steady_clock;

    // The backend for the compositor WAYLAND_DISPLAY names; null with `error` set ("cannot
    // connect to Wayland display wayland-1") when it cannot be reached.
    static std::unique_ptr<Display> Create(std::string* error);

    explicit WaylandDisplay(std::unique_ptr<WaylandConnection> connection);
    ~WaylandDisplay() override;

    const char* Name() const override { return "wayland"; }
    status_t Open(const DisplayRequest& request, std::string* error) override;
    int32 Width() const override { return fWidth; }
    int32 Height() const override { return fHeight; }
    void Attach(BWindow* window) override;
    DisplayEvents Poll() override;
    void Present() override;
    double Scale() const override;
    const Framebuffer* Shadow() const override { return fShadow.get(); }
    uint64 FramesUploaded() const override { return fFramesUploaded; }
    uint64 PixelsUploaded() const override { return fPixelsUploaded; }
    void Close() override;

private:
    // WaylandInputSink
    void KeyPressed() override;
    void ButtonPressed() override;
    void PointerEntered(wl_surface* surface, uint32 serial, double x, double y) override;
    void PointerMoved(double x, double y) override;

    status_t FindOutput(const DisplayRequest& request, WaylandOutput** output, std::string* error);
    status_t CreateRole(const DisplayRequest& request, WaylandOutput* output, std::string* error);
    bool WaitForConfigure(std::string* error);
    // The logical size from a configure (0: ours to choose).
    void TakeConfigure(SurfaceRole::Size size);
    // The size in device pixels for the logical size and the scale.
    void UpdatePixelSize();
    int32 BufferScale() const;
    void AddPending(const PixelRect& rect);
    void ShowFrame(bool overlayChanged);
    void Pace();
    void NoteConnectionFailure(DisplayEvents* events);

    std::unique_ptr<WaylandConnection> fConnection;
    std::unique_ptr<WaylandSurface> fSurface;
    std::unique_ptr<SurfaceRole> fRole;
    std::unique_ptr<WaylandCursor> fCursor;
    // The output the run covers, by registry name; 0 when the compositor chose.
    uint32 fOutputName = 0;
    bool fCovering = false;

    int32 fLogicalWidth = 0;
    int32 fLogicalHeight = 0;
    int32 fWidth = 0;
    int32 fHeight = 0;
    BWindow* fWindow = nullptr;
    // The attached window's size, which follows fWidth x fHeight in Poll.
    int32 fWindowWidth = 0;
    int32 fWindowHeight = 0;
    std::unique_ptr<Framebuffer> fShadow;
    // What changed in the window and has not reached the screen yet.
    std::vector<PixelRect> fPending;
    std::vector<PixelRect> fChanged;
    bool fWholeFrameDue = true;

    InputExitPolicy fInput { false };
    bool fEndedByInput = false;

    std::unique_ptr<FpsOverlay> fOverlay;
    PixelRect fOverlayArea;
    std::vector<rgb_color> fOverlayPixels;

    Clock::duration fFrameInterval {};
    Clock::time_point fNextFrame;
    // Why presenting failed (no buffer could be made); reported by the next Poll.
    std::string fFailure;
    uint64 fFramesUploaded = 0;
    uint64 fPixelsUploaded = 0;
};

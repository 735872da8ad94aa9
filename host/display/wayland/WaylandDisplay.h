// The native Wayland driver, on libwayland-client; DisplayCore does the rest.
//
// - A `save` run that covers an output (--fullscreen, --monitor) is a layer surface on the
//   overlay layer, above every window, where the compositor offers the wlr layer shell (sway,
//   Hyprland, river, labwc, Wayfire, KDE); elsewhere (GNOME, weston) a full-screen xdg-toplevel
//   on that output. Other runs are windows: an xdg-toplevel titled as on X11 with the app id
//   "saverhost", decorated by the compositor where it offers xdg-decoration, sized by its
//   configure events (the attached window follows).
// - Presenting: wl_shm buffers taken in turn, only the changed rectangles copied and damaged, a
//   frame sent only when the compositor has asked for one (FrameWanted: a hidden surface gets
//   nothing), nothing at all for a frame in which nothing changed; HiDPI through the output's
//   scale, or a fractional scale where the compositor offers one.
// - Input: a key, a button, the wheel or a pointer move, for the core to judge.
// - The end: the surface closed by the compositor, its output removed, or the connection lost
//   end the run as a close does; a protocol error ends it with the compositor's message as a
//   failure.
// - There is no window of another program to draw into on Wayland: --window-id and -root are
//   errors, and so is --span (each output has surfaces of its own; --all-monitors covers them).
#pragma once

#include "display/DisplayCore.h"
#include "display/DisplayDriver.h"
#include "display/wayland/SurfaceRole.h"
#include "display/wayland/WaylandSeat.h"

#include <memory>
#include <string>
#include <vector>

class WaylandConnection;
class WaylandCursor;
class WaylandOutput;
class WaylandSurface;

class WaylandDisplay : public DisplayCore, private WaylandInputSink {
public:
    static constexpr int32 kDefaultWidth = 800;
    static constexpr int32 kDefaultHeight = 600;
    // Configured sizes beyond this are taken for a fault, not an output; no picture is larger.
    static constexpr int32 kLargestSide = 16384;

    // Its row in the driver table: wherever WAYLAND_DISPLAY names a compositor (or
    // SAVERHOST_DISPLAY=wayland), unless the run draws into another program's window.
    static const DisplayDriver kDriver;

    explicit WaylandDisplay(std::unique_ptr<WaylandConnection> connection);
    ~WaylandDisplay() override;

    const char* Name() const override { return kDriver.name; }

private:
    // Null with `error` set ("cannot connect to Wayland display wayland-1") when the compositor
    // cannot be reached.
    static std::unique_ptr<Display> Create(std::string* error);
    // The compositor's outputs, in the order it announced them, by name.
    static status_t ListMonitors(std::vector<MonitorGeometry>* monitors, std::string* error);

    // DisplayCore
    status_t OpenWindow(
        const DisplayRequest& request, OpenedWindow* opened, std::string* error) override;
    void PollWindow(WindowEvents& events) override;
    bool FrameWanted() override;
    bool ShowFrame(const Frame& frame) override;
    void CloseWindow() override;
    int ConnectionFd() const override;

    // WaylandInputSink
    void KeyPressed() override;
    void ButtonPressed() override;
    void PointerEntered(wl_surface* surface, uint32 serial, double x, double y) override;
    void PointerMoved(double x, double y) override;

    status_t FindOutput(const DisplayRequest& request, WaylandOutput** output, std::string* error);
    status_t CreateRole(const DisplayRequest& request, WaylandOutput* output, std::string* error);
    bool WaitForConfigure(std::string* error);
    // Maps a window and takes the size the compositor then gives it, if any.
    bool AwaitPlacement(std::string* error);
    // The logical size from a configure (0: ours to choose).
    void TakeConfigure(SurfaceRole::Size size);
    // The size in device pixels for the logical size and the scale.
    void UpdatePixelSize();
    int32 BufferScale() const;
    double TextScale() const;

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
    // While PollWindow runs: where input goes.
    WindowEvents* fEvents = nullptr;
    // Why presenting failed (no buffer could be made); reported by the next PollWindow.
    std::string fFailure;
};

// What saverhost asks of a place to show a window: a window on screen, a foreign X11 window, or
// nothing at all (headless). Every display driver implements this one interface, most of it through
// DisplayCore (display/DisplayCore.h), which holds what all drivers share; the host's
// DisplayDrivers.h lists the drivers and chooses one. docs/flow.md follows a pixel from the add-on
// to the screen, a key to the settings file, and --all-monitors to each saver's first frame.
//
// Contract:
// - All calls come from the host's main thread, in this order: Open, then Attach(window), then any
//   number of Poll/Present rounds, then Attach(nullptr) and Close. Close may also come without
//   Attach (after a failed Open, say); it is idempotent and the destructor calls it.
// - Open chooses the content size. With request.sizeGiven it is request.width x request.height
//   unless the driver must fit something else (fullscreen, span, a foreign window); without it
//   the driver picks its default (800x600 on screen, 640x480 headless). Width()/Height() give the
//   size chosen; the host makes its BWindow that size.
// - The driver never takes the window lock for longer than BWindow::PresentInto does; it never
//   calls into the add-on.
// - Present() copies what changed in the attached window into the driver's shadow framebuffer
//   (BWindow::PresentInto), or where the driver's own memory holds the screen's picture straight
//   there (BWindow::PresentThrough), and shows only that, and returns. NextFrame() says when the
//   next frame is due; the caller waits until then (and for whatever else it waits for), so a loop
//   of Poll/Present runs at the display's rate while the window changes, and sleeps while it does
//   not (ChangesFd()). A display with no screen (headless) wants no frames
//   at all (NextFrame() is far off) unless the request asks for them (presentUnseen: then 60 a
//   second); it still presents whenever the caller wants a frame, for a recording say.
// - When the content size changes (the user resized the window, a foreign window was resized),
//   Poll resizes the attached window (BWindow::ResizeTo) and reports the new size.
#pragma once

#include "display/MonitorGeometry.h"
#include "display/WindowGeometry.h"
#include "interface/Framebuffer.h"
#include "support/Errors.h"
#include "support/Types.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class BWindow;

enum class HostMode {
    save,
    config,
};

struct DisplayRequest {
    HostMode mode = HostMode::save;
    // --headless: no display at all, whatever the environment names.
    bool headless = false;
    // Meaningful only when sizeGiven.
    int32 width = 0;
    int32 height = 0;
    bool sizeGiven = false;
    // Where a window of its own goes (-geometry); the window system places it without.
    std::optional<WindowOffset> offset;
    // Cover the primary display.
    bool fullscreen = false;
    // Cover all displays with one window.
    bool span = false;
    // Draw into this existing X11 window (from --window-id or XSCREENSAVER_WINDOW).
    std::optional<uint64> windowId;
    // Without windowId: draw into the screen's root window (-root with no XSCREENSAVER_WINDOW).
    bool rootWindow = false;
    // In save mode, a key, mouse button or mouse move ends the run. Never in config mode.
    bool exitOnInput = true;
    // Show the frame rate and pixels drawn a second in a corner.
    bool showFps = false;
    // The process's CPU seconds so far, for that read-out; without it the read-out leaves the CPU
    // use out.
    double (*cpuSeconds)() = nullptr;
    std::string title;
    bool resizable = true;
    // Present at the display's rate even where nothing shows the frames (headless), for --stats:
    // its frame and upload figures then count what a 60 Hz screen would have been sent.
    bool presentUnseen = false;
    // Keep the shadow framebuffer (Shadow()) even where the driver shows straight from the
    // window's framebuffer, for a recording that reads the frames as presented.
    bool keepShadow = false;
    // Cover this monitor (0 is the first), or the one of this name; without either, fullscreen
    // covers the primary display.
    std::optional<int32> monitor;
    std::string monitorName;
    // Where that monitor is, as the process that started this one found it (--all-monitors): a
    // driver that places its own windows covers it without asking for the monitors again.
    std::optional<MonitorGeometry> monitorPlace;
    // The window's icon, iconSide x iconSide pixels a row at a time; none when empty. Alpha 0 is
    // transparent.
    std::vector<rgb_color> icon;
    int32 iconSide = 0;
};

struct DisplayEvents {
    // The window was closed or the system asked the program to quit.
    bool closed = false;
    // Input that ends the saver: only in save mode with exitOnInput.
    bool endedByInput = false;
    // The display failed (the compositor reported a protocol error, say): one line, said on
    // stderr; the run ends with status 1, its settings written. Comes with `closed`.
    std::string failure;
    // The content size changed to width x height; the attached window was resized already.
    bool resized = false;
    int32 width = 0;
    int32 height = 0;
};

class Display {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Display() = default;

    // The driver's name, as its row in the host's DisplayDrivers.cpp has it: "headless", "x11", ...
    virtual const char* Name() const = 0;

    // `error` receives a one-line reason on failure.
    virtual status_t Open(const DisplayRequest& request, std::string* error) = 0;
    virtual int32 Width() const = 0;
    virtual int32 Height() const = 0;

    // The window whose framebuffer is shown; null detaches. The window outlives its attachment.
    virtual void Attach(BWindow* window) = 0;

    // Handles what happened since the last call; never blocks.
    virtual DisplayEvents Poll() = 0;
    // Shows the changed pixels (see above); never waits for the next frame.
    virtual void Present() = 0;
    // When the next Present() is due: at once after Attach, then on the display's schedule;
    // Clock::time_point::max() when the display wants no frames (see above), wants none until it
    // says so on EventFd() (a compositor's frame callback, the X server's word that it has read
    // the last frame), or has nothing to show until ChangesFd() says so.
    virtual Clock::time_point NextFrame() const = 0;
    // While nothing changed in the attached window since the last frame: the window's descriptor
    // (BWindow::ChangesFd), readable once something did, for the caller's one wait; -1 otherwise.
    virtual int ChangesFd() const { return -1; }
    // A descriptor that is readable when the display has something for Poll (input, a close, a
    // frame it now wants), for the caller's one wait; -1 when there is none to wait on, or
    // nothing it brings cannot wait for the next frame's round.
    virtual int EventFd() const { return -1; }

    // Device pixels per point that text on this display wants (HiDPI); known after Open.
    virtual double Scale() const { return 1; }

    // For a window given by id: the monitor it lies on alone (counted as the driver's
    // list_monitors counts them), as a daemon that starts a saver a monitor gives each a window
    // over its monitor; nullopt for a window of the run's own, one over several monitors (the
    // root window) or where that cannot be said. Known after Open.
    virtual std::optional<int32> ForeignWindowMonitor() const { return std::nullopt; }

    // The pixels as last presented; null before the first Present(), and where the driver shows
    // straight from the window's framebuffer (unless the request keeps the shadow).
    virtual const Framebuffer* Shadow() const = 0;

    // What presenting cost: the frames that sent anything on (to the screen; headless, into the
    // shadow) and the pixels they sent. A frame in which nothing changed sends nothing, a changed
    // band sends that band, and a window nobody can see gets nothing until it shows again.
    virtual uint64 FramesUploaded() const = 0;
    virtual uint64 PixelsUploaded() const = 0;

    virtual void Close() = 0;
};

// What every display driver shares, written once: the size check, the shadow framebuffer that
// BWindow::PresentInto brings up to date (or, for a driver whose memory holds the screen's picture,
// the window's framebuffer itself, read under its lock: one copy a frame), the choice of what a
// frame sends (what changed; the whole picture when the screen lost it; the --fps read-out over its
// corner, never in the shadow), the upload counters, the frame schedule, which input ends the run,
// the icon and the scale. A driver derives from it and implements only what differs:
//
// - OpenWindow makes its window (or takes the foreign one), not yet shown, and says in
//   OpenedWindow what it got. The request's size has been checked already.
// - SetIcon (optional) gives a window of the run's own the add-on's icon, before it shows.
// - ShowWindow (optional) puts the window on screen and fills in the rest of OpenedWindow: its
//   content size in device pixels (as the window system settled it: the add-on starts at that
//   size), the scale, the display's frame rate.
// - PollWindow turns what the window system reports into calls on WindowEvents; it never
//   blocks. Only what happened: the core decides what it means.
// - PrepareFrame (optional) readies the screen for a frame of the shadow's size and says how much
//   of the picture it can show now; ShowFrame shows a Frame: the picture's rectangles, then the
//   read-out's over them. Called only while the window is visible (WindowVisible), and only when
//   there is something to send.
// - CloseWindow lets go of everything the window needed. It may come after a failed OpenWindow
//   or ShowWindow, and more than once. A driver's destructor calls Close(), as the base's cannot.
//
// Everything runs on the host's main thread (see Display.h).
#pragma once

#include "display/Display.h"
#include "display/Frame.h"
#include "display/FrameSchedule.h"
#include "display/InputExitPolicy.h"

#include <memory>
#include <optional>
#include <vector>

class FpsOverlay;
class WindowEvents;

class DisplayCore : public Display {
public:
    ~DisplayCore() override;

    status_t Open(const DisplayRequest& request, std::string* error) final;
    int32 Width() const final { return fWidth; }
    int32 Height() const final { return fHeight; }
    void Attach(BWindow* window) final;
    DisplayEvents Poll() final;
    void Present() final;
    Clock::time_point NextFrame() const final;
    int ChangesFd() const final;
    // The driver's connection, while a frame is awaited on it, input can end the run or there is
    // nothing to show; else what it brings (an exposure, a size, a close) waits for the next
    // frame's round.
    int EventFd() const final;
    double Scale() const final { return fOpened.scale; }
    std::optional<int32> ForeignWindowMonitor() const final { return fOpened.monitor; }
    const Framebuffer* Shadow() const final { return fShadow.get(); }
    uint64 FramesUploaded() const final { return fFramesUploaded; }
    uint64 PixelsUploaded() const final { return fPixelsUploaded; }
    void Close() final;

protected:
    // What the driver's window turned out to be.
    struct OpenedWindow {
        // The content, in device pixels; positive once ShowWindow is done.
        int32 width = 0;
        int32 height = 0;
        // Another program's window (by id, the root window): its owner watches the input, places
        // it and gives it its icon.
        bool foreign = false;
        // False when nothing shows the pixels but the shadow itself (headless): no read-out, the
        // shadow never loses the picture, and frames are due only when the request asks for them.
        bool screen = true;
        // Device pixels per point for text on this display.
        double scale = 1;
        Clock::duration frameInterval = FrameSchedule::IntervalForRate(FrameSchedule::kDefaultRate);
        // Showing a frame waits for the display's refresh (vsync).
        bool pacedByDisplay = false;
        // For a foreign window: the monitor it lies on alone (see Display::ForeignWindowMonitor).
        std::optional<int32> monitor;
        // The driver's own memory holds what the screen shows (a shared-memory image or buffer):
        // the frame's picture is the window's framebuffer, ShowFrame runs under the window's
        // lock and copies the pieces there, and SendFrame sends the frame after it. No shadow
        // is kept then, unless the request asks for one (keepShadow).
        bool direct = false;
        // The display says on EventFd() when it wants the next frame (Wayland's frame
        // callbacks): after a frame is shown, the next waits for its word, not for the schedule.
        bool framesAsked = false;
    };

    DisplayCore();

    virtual status_t OpenWindow(
        const DisplayRequest& request, OpenedWindow* opened, std::string* error)
        = 0;
    // `pixels`: side x side, a row at a time.
    virtual void SetIcon(const rgb_color* /*pixels*/, int32 /*side*/) { }
    virtual status_t ShowWindow(OpenedWindow* /*opened*/, std::string* /*error*/) { return B_OK; }
    virtual void PollWindow(WindowEvents& events) = 0;
    // BWindow::Activate() asks for the front and the focus, for a window of the run's own.
    virtual void RaiseWindow() { }
    // Whether anything of the window can be seen; what is not shown meanwhile goes whole later.
    virtual bool WindowVisible() { return true; }
    // Whether the display wants a frame now (on Wayland, once the compositor has asked for the
    // next one). When it does not, what changed waits for the next frame it wants, none of it
    // lost; a display that never asks (a surface nobody sees) is sent nothing meanwhile.
    virtual bool FrameWanted() { return true; }
    // False when nothing can be shown this frame (the whole picture goes next time).
    virtual bool PrepareFrame(const Framebuffer& shadow, int32* width, int32* height);
    // False when the frame could not be shown.
    virtual bool ShowFrame(const Frame& frame) = 0;
    // For a direct driver: sends what ShowFrame copied, once the window's lock is let go.
    virtual void SendFrame() { }
    virtual void CloseWindow() = 0;

    // The descriptor that is readable when the window system sent something; -1 for none.
    virtual int ConnectionFd() const { return -1; }

    // For PrepareFrame: what the screen held is gone (a texture made afresh, say).
    void PictureLost();

private:
    // Shows what changed in `picture` (the shadow, or the window's framebuffer under its lock);
    // true when a frame was shown.
    bool Deliver(const Framebuffer& picture);
    bool ShowChanges(const Framebuffer& picture, bool overlayChanged);
    // Keeps this frame's changes for the next frame that is wanted.
    void HoldChanges(bool overlayChanged);
    void AddPicturePiece(const Framebuffer& picture, const PixelRect& rect);
    bool ChangedUnder(const PixelRect& area) const;
    // Whether a frame would send anything but the read-out; false also while the window's
    // descriptor will say when it does.
    bool SomethingToShow() const;

    bool fIsOpen = false;
    OpenedWindow fOpened;
    int32 fWidth = 0;
    int32 fHeight = 0;
    BWindow* fWindow = nullptr;
    InputExitPolicy fInput { false };
    FrameSchedule fSchedule;
    Clock::time_point fNextFrame;
    Clock::time_point fLastPresent;
    // The display has frames due of its own: it has a screen, or the request asked.
    bool fFramesDue = false;
    // Changes wait for a frame the display wants, which it will say on EventFd().
    bool fAwaitingDisplay = false;

    // Pieces go straight from the window's framebuffer (OpenedWindow::direct); the size it had
    // at the last frame.
    bool fDirect = false;
    int32 fPictureWidth = 0;
    int32 fPictureHeight = 0;
    std::unique_ptr<Framebuffer> fShadow;
    // What changed in the frame being presented, and what it sends.
    std::vector<PixelRect> fChanged;
    Frame fFrame;
    // The screen does not hold the picture (never had it, lost it while hidden, or exposed).
    bool fWholeFrameDue = true;
    // What changed while the display wanted no frame, at most kMostHeld rectangles (else their
    // union), and whether the read-out changed meanwhile.
    static constexpr size_t kMostHeld = 8;
    std::vector<PixelRect> fHeld;
    bool fOverlayHeld = false;

    std::unique_ptr<FpsOverlay> fOverlay;
    // Where the read-out was last shown, and its pixels.
    PixelRect fOverlayArea;
    std::vector<rgb_color> fOverlayPixels;

    uint64 fFramesUploaded = 0;
    uint64 fPixelsUploaded = 0;
};

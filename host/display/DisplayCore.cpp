#include "display/DisplayCore.h"

#include "display/FpsOverlay.h"
#include "display/WindowEvents.h"
#include "interface/BWindow.h"

#include <algorithm>

DisplayCore::DisplayCore() = default;

DisplayCore::~DisplayCore() = default;

status_t DisplayCore::Open(const DisplayRequest& request, std::string* error)
{
    Close();
    if (request.sizeGiven && (request.width <= 0 || request.height <= 0)) {
        if (error)
            *error = "the window size must be positive";
        return B_BAD_VALUE;
    }
    fOpened = OpenedWindow {};
    status_t status = OpenWindow(request, &fOpened, error);
    if (status == B_OK && !fOpened.foreign && request.iconSide > 0
        && request.icon.size() == size_t(request.iconSide) * size_t(request.iconSide))
        SetIcon(request.icon.data(), request.iconSide);
    if (status == B_OK)
        status = ShowWindow(&fOpened, error);
    if (status != B_OK) {
        Close();
        return status;
    }

    fIsOpen = true;
    fWidth = fOpened.width;
    fHeight = fOpened.height;
    fInput = InputExitPolicy::For(request, fOpened.foreign);
    fSchedule = FrameSchedule(fOpened.frameInterval);
    fFramesDue = fOpened.screen || request.presentUnseen;
    fDirect = fOpened.direct && !request.keepShadow;
    if (request.showFps && fOpened.screen)
        fOverlay = std::make_unique<FpsOverlay>(request.cpuSeconds);
    return B_OK;
}

void DisplayCore::Attach(BWindow* window)
{
    fWindow = window;
    fNextFrame = Clock::now();
    fSchedule.Restart(fNextFrame);
    fOverlayArea = PixelRect {};
    fWholeFrameDue = true;
    fAwaitingDisplay = false;
    fPictureWidth = fPictureHeight = 0;
    fHeld.clear();
    fOverlayHeld = false;
}

DisplayEvents DisplayCore::Poll()
{
    WindowEvents seen(fInput);
    if (fIsOpen)
        PollWindow(seen);
    DisplayEvents events = seen.Events();
    if (fAwaitingDisplay && FrameWanted())
        fAwaitingDisplay = false;
    if (seen.PictureWasLost())
        PictureLost();
    if (seen.Size() && (seen.Size()->first != fWidth || seen.Size()->second != fHeight)) {
        fWidth = seen.Size()->first;
        fHeight = seen.Size()->second;
        if (fWindow)
            fWindow->ResizeTo(float(fWidth - 1), float(fHeight - 1)); // inclusive edges
        events.resized = true;
        events.width = fWidth;
        events.height = fHeight;
    }
    // A foreign window's place is its owner's business.
    if (fWindow && fWindow->TakeActivationRequest() && !fOpened.foreign)
        RaiseWindow();
    return events;
}

void DisplayCore::PictureLost()
{
    fWholeFrameDue = true;
}

bool DisplayCore::PrepareFrame(const Framebuffer& shadow, int32* width, int32* height)
{
    *width = shadow.Width();
    *height = shadow.Height();
    return true;
}

void DisplayCore::Present()
{
    const Clock::time_point started = Clock::now();
    fLastPresent = started;
    if (fWindow && fIsOpen && fDirect) {
        bool shown = false;
        fWindow->PresentThrough([&](const Framebuffer& picture, std::vector<PixelRect>& rects) {
            fChanged.swap(rects);
            if (picture.Width() != fPictureWidth || picture.Height() != fPictureHeight) {
                fPictureWidth = picture.Width();
                fPictureHeight = picture.Height();
                fWholeFrameDue = true;
                fChanged.assign(1, picture.Rect());
            }
            shown = Deliver(picture);
        });
        if (shown)
            SendFrame();
    } else if (fWindow && fIsOpen) {
        if (!fShadow)
            fShadow = std::make_unique<Framebuffer>(fWidth, fHeight);
        const int32 oldWidth = fShadow->Width(), oldHeight = fShadow->Height();
        // An unchanged window copies nothing (PresentInto only looks at its record of changes).
        fWindow->PresentInto(*fShadow, &fChanged);
        if (oldWidth != fShadow->Width() || oldHeight != fShadow->Height())
            fWholeFrameDue = true;
        Deliver(*fShadow);
    }
    // A frame asked for in between (for a recording) leaves the schedule as it was.
    if (started >= fNextFrame) {
        // After a while with nothing to show the schedule starts from this frame, as after a
        // stall: the next comes a frame later, not at once.
        if (started - fNextFrame >= fSchedule.Interval())
            fSchedule.Restart(started);
        fNextFrame = fSchedule.Next(started, Clock::now(), fOpened.pacedByDisplay);
    }
}

int DisplayCore::EventFd() const
{
    // With nothing to show there is no next frame's round to wait for.
    return fIsOpen && (fAwaitingDisplay || fInput.Enabled() || !SomethingToShow()) ? ConnectionFd()
                                                                                   : -1;
}

bool DisplayCore::SomethingToShow() const
{
    return fWindow == nullptr || fWindow->ChangesFd() < 0 || fWindow->ChangesPending()
        || fWholeFrameDue || !fHeld.empty() || fOverlayHeld;
}

DisplayCore::Clock::time_point DisplayCore::NextFrame() const
{
    if (!fFramesDue || fAwaitingDisplay)
        return Clock::time_point::max();
    Clock::time_point next = SomethingToShow() ? fNextFrame : Clock::time_point::max();
    // A drawing thread that stopped before it announced its last changes: they are looked for
    // once, a while after the last frame.
    if (fWindow != nullptr && next == Clock::time_point::max()) {
        const Clock::time_point late
            = fLastPresent + std::chrono::microseconds(BWindow::kChangesLateBy);
        if (fWindow->ChangesMade() || late > Clock::now())
            next = std::max(fNextFrame, late);
    }
    // The read-out's figures move on by themselves.
    if (fOverlay)
        next = std::min(next, std::max(fNextFrame, fOverlay->NextUpdate()));
    return next;
}

int DisplayCore::ChangesFd() const
{
    return fIsOpen && fFramesDue && !fAwaitingDisplay && !SomethingToShow() ? fWindow->ChangesFd()
                                                                            : -1;
}

void DisplayCore::HoldChanges(bool overlayChanged)
{
    fOverlayHeld = fOverlayHeld || overlayChanged;
    fHeld.insert(fHeld.end(), fChanged.begin(), fChanged.end());
    // Bounds the list when the display asks for no frame for long: a ninth rectangle folds all
    // nine into their union. That may resend unchanged pixels but loses no change.
    if (fHeld.size() > kMostHeld) {
        PixelRect all;
        for (const PixelRect& rect : fHeld)
            all = all | rect;
        fHeld.assign(1, all);
    }
}

bool DisplayCore::Deliver(const Framebuffer& picture)
{
    const bool overlayChanged = fOverlay && fOverlay->Update(fWindow->Stats(), Clock::now());
    if (!WindowVisible()) {
        fWholeFrameDue = true;
        return false;
    }
    if (!FrameWanted()) {
        HoldChanges(overlayChanged);
        // Woken by the display when it wants the frame, not by the schedule meanwhile.
        fAwaitingDisplay = ConnectionFd() >= 0;
        return false;
    }
    fAwaitingDisplay = false;
    return ShowChanges(picture, overlayChanged);
}

bool DisplayCore::ShowChanges(const Framebuffer& picture, bool overlayChanged)
{
    // With what waited for this frame.
    fChanged.insert(fChanged.end(), fHeld.begin(), fHeld.end());
    fHeld.clear();
    overlayChanged = overlayChanged || fOverlayHeld;
    fOverlayHeld = false;
    int32 width = 0, height = 0;
    if (!PrepareFrame(picture, &width, &height)) {
        fWholeFrameDue = true;
        return false;
    }
    // Without a screen the shadow is all there is, and it never loses the picture.
    const bool wholeFrame = fWholeFrameDue && fOpened.screen;
    if (wholeFrame)
        fChanged.assign(1, picture.Rect());
    const PixelRect bounds { 0, 0, std::min(width, picture.Width()),
        std::min(height, picture.Height()) };
    fFrame.picture = &picture;
    fFrame.changed.clear();
    fFrame.overlay.clear();
    for (const PixelRect& rect : fChanged)
        AddPicturePiece(picture, rect & bounds);
    if (fOverlay) {
        const PixelRect area = fOverlay->Area(bounds.Width(), bounds.Height());
        if (overlayChanged || wholeFrame || !(area == fOverlayArea) || ChangedUnder(area)) {
            // Where the read-out was and is no more shows the picture again.
            if (!(area == fOverlayArea))
                AddPicturePiece(picture, fOverlayArea & bounds);
            fOverlayArea = area;
            if (!area.IsEmpty()) {
                fOverlay->Compose(picture, area, &fOverlayPixels);
                fFrame.overlay.push_back(FramePiece { area, fOverlayPixels.data(), area.Width() });
            }
        }
    }
    if (fFrame.IsEmpty())
        return false;
    const bool shown = ShowFrame(fFrame);
    // The picture is the driver's for the call alone.
    fFrame.picture = nullptr;
    if (!shown) {
        fWholeFrameDue = true;
        return false;
    }
    for (const std::vector<FramePiece>* pieces : { &fFrame.changed, &fFrame.overlay }) {
        for (const FramePiece& piece : *pieces)
            fPixelsUploaded += uint64(piece.rect.Width()) * uint64(piece.rect.Height());
    }
    fFramesUploaded++;
    fWholeFrameDue = false;
    fAwaitingDisplay = fOpened.framesAsked && ConnectionFd() >= 0 && !FrameWanted();
    return true;
}

void DisplayCore::AddPicturePiece(const Framebuffer& picture, const PixelRect& rect)
{
    if (!rect.IsEmpty())
        fFrame.changed.push_back(
            FramePiece { rect, picture.Row(rect.y0) + rect.x0, picture.Width() });
}

bool DisplayCore::ChangedUnder(const PixelRect& area) const
{
    for (const PixelRect& rect : fChanged) {
        if (!(rect & area).IsEmpty())
            return true;
    }
    return false;
}

void DisplayCore::Close()
{
    fWindow = nullptr;
    fOverlay.reset();
    fOverlayArea = PixelRect {};
    CloseWindow();
    fIsOpen = false;
    fFramesDue = false;
    fAwaitingDisplay = false;
    fWholeFrameDue = true;
}

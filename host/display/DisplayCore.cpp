/*
 * Opens, feeds and closes a display window, leaving what depends on the window system to the
 * driver's virtual functions. Present brings fShadow up to date from the attached window, then
 * sends the changes, holds them, or lets a later whole frame cover them. fWholeFrameDue links
 * these steps: a lost, hidden or failed frame sets it, and only a successful ShowPieces clears it.
 */
#include "display/DisplayCore.h"

#include "display/FpsOverlay.h"
#include "display/WindowEvents.h"
#include "interface/BWindow.h"

#include <algorithm>
#include <thread>

DisplayCore::DisplayCore() = default;

DisplayCore::~DisplayCore() = default;

status_t DisplayCore::Open(const DisplayRequest& request, std::string* error)
{
    // Opening again starts from a closed display, so the previous window is gone even when the
    // size is then refused.
    Close();
    if (request.sizeGiven && (request.width <= 0 || request.height <= 0)) {
        if (error)
            *error = "the window size must be positive";
        return B_BAD_VALUE;
    }
    fOpened = OpenedWindow {};
    status_t status = OpenWindow(request, &fOpened, error);
    // An icon whose pixel count does not match its side is skipped without an error: side 32 needs
    // exactly 1024 pixels.
    if (status == B_OK && !fOpened.foreign && request.iconSide > 0
        && request.icon.size() == size_t(request.iconSide) * size_t(request.iconSide))
        SetIcon(request.icon.data(), request.iconSide);
    if (status == B_OK)
        status = ShowWindow(&fOpened, error);
    // Either step may have failed with the window half made, so Close runs here as well.
    if (status != B_OK) {
        Close();
        return status;
    }

    fIsOpen = true;
    fWidth = fOpened.width;
    fHeight = fOpened.height;
    fInput = InputExitPolicy::For(request, fOpened.foreign);
    fSchedule = FrameSchedule(fOpened.frameInterval);
    if (request.showFps && fOpened.screen)
        fOverlay = std::make_unique<FpsOverlay>(request.cpuSeconds);
    return B_OK;
}

void DisplayCore::Attach(BWindow* window)
{
    fWindow = window;
    fSchedule.Restart(Clock::now());
    // The screen may still show the previous window's picture, so no rectangle held for it may
    // carry over.
    fOverlayArea = PixelRect {};
    fWholeFrameDue = true;
    fHeld.clear();
    fOverlayHeld = false;
}

DisplayEvents DisplayCore::Poll()
{
    WindowEvents seen(fInput);
    if (fIsOpen)
        PollWindow(seen);
    DisplayEvents events = seen.Events();
    if (seen.PictureWasLost())
        PictureLost();
    // A report that repeats the current size is dropped, so the window is resized only for a real
    // change.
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
    if (fWindow && fIsOpen) {
        // Made at the first Present; PresentInto may then change its size, which is why the size
        // is compared before and after.
        if (!fShadow)
            fShadow = std::make_unique<Framebuffer>(fWidth, fHeight);
        const int32 oldWidth = fShadow->Width(), oldHeight = fShadow->Height();
        // An unchanged window copies nothing (PresentInto only looks at its record of changes).
        fWindow->PresentInto(*fShadow, &fChanged);
        if (oldWidth != fShadow->Width() || oldHeight != fShadow->Height())
            fWholeFrameDue = true;
        // While the window is hidden this result can be dropped, because the whole frame that is
        // then due composes the read-out again.
        const bool overlayChanged = fOverlay && fOverlay->Update(fWindow->Stats(), Clock::now());
        if (!WindowVisible())
            fWholeFrameDue = true;
        else if (!FrameWanted())
            HoldChanges(overlayChanged);
        else
            ShowChanges(overlayChanged);
    }
    Pace(started);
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

void DisplayCore::ShowChanges(bool overlayChanged)
{
    // With what waited for this frame.
    fChanged.insert(fChanged.end(), fHeld.begin(), fHeld.end());
    // Held rectangles carry no pixels. They are read from the shadow as it is now, so their order
    // among the new ones does not matter.
    fHeld.clear();
    overlayChanged = overlayChanged || fOverlayHeld;
    fOverlayHeld = false;
    int32 width = 0, height = 0;
    // The held list is already empty, so a failure must make the whole frame due or those changes
    // would be lost. PrepareFrame may also call PictureLost, so the flag is read only after it.
    if (!PrepareFrame(*fShadow, &width, &height)) {
        fWholeFrameDue = true;
        return;
    }
    // Without a screen the shadow is all there is, and it never loses the picture.
    const bool wholeFrame = fWholeFrameDue && fOpened.screen;
    if (wholeFrame)
        fChanged.assign(1, fShadow->Rect());
    // Pieces must lie inside both the shadow and the screen: a 1024 wide shadow on a screen ready
    // for 800 sends columns 0 to 799.
    const PixelRect bounds { 0, 0, std::min(width, fShadow->Width()),
        std::min(height, fShadow->Height()) };
    fPieces.clear();
    for (const PixelRect& rect : fChanged)
        AddShadowPiece(rect & bounds);
    if (fOverlay) {
        const PixelRect area = fOverlay->Area(bounds.Width(), bounds.Height());
        // A picture change beneath the read-out would paint over it, so it is composed again and
        // goes last in the list.
        if (overlayChanged || wholeFrame || !(area == fOverlayArea) || ChangedUnder(area)) {
            // Where the read-out was and is no more shows the picture again.
            if (!(area == fOverlayArea))
                AddShadowPiece(fOverlayArea & bounds);
            fOverlayArea = area;
            if (!area.IsEmpty()) {
                fOverlay->Compose(*fShadow, area, &fOverlayPixels);
                fPieces.push_back(FramePiece { area, fOverlayPixels.data(), area.Width() });
            }
        }
    }
    if (fPieces.empty())
        return;
    // Pieces point into fShadow and fOverlayPixels, so neither may be resized before this returns.
    if (!ShowPieces(fPieces)) {
        fWholeFrameDue = true;
        return;
    }
    for (const FramePiece& piece : fPieces)
        fPixelsUploaded += uint64(piece.rect.Width()) * uint64(piece.rect.Height());
    fFramesUploaded++;
    fWholeFrameDue = false;
}

void DisplayCore::AddShadowPiece(const PixelRect& rect)
{
    // The piece starts at the rectangle's first pixel and steps a full shadow width from row to
    // row.
    if (!rect.IsEmpty())
        fPieces.push_back(FramePiece { rect, fShadow->Row(rect.y0) + rect.x0, fShadow->Width() });
}

bool DisplayCore::ChangedUnder(const PixelRect& area) const
{
    for (const PixelRect& rect : fChanged) {
        if (!(rect & area).IsEmpty())
            return true;
    }
    return false;
}

void DisplayCore::Pace(Clock::time_point started)
{
    const Clock::time_point now = Clock::now();
    const Clock::time_point next = fSchedule.Next(started, now, fOpened.pacedByDisplay);
    // A frame that has overrun its time goes on without sleeping.
    if (next > now)
        std::this_thread::sleep_until(next);
}

// Leaves fShadow and the upload counters as they are, so they can still be read after the window
// is gone.
void DisplayCore::Close()
{
    fWindow = nullptr;
    fOverlay.reset();
    fOverlayArea = PixelRect {};
    CloseWindow();
    fIsOpen = false;
    fWholeFrameDue = true;
}

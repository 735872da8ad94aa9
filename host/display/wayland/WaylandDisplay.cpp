#include "display/wayland/WaylandDisplay.h"

#include "display/FpsOverlay.h"
#include "display/wayland/LayerSurfaceRole.h"
#include "display/wayland/ToplevelRole.h"
#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandCursor.h"
#include "display/wayland/WaylandSurface.h"
#include "interface/BWindow.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// More pending rectangles than this are merged into their union.
constexpr size_t kMostPendingRects = 8;

void set_error(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

std::unique_ptr<Display> WaylandDisplay::Create(std::string* error)
{
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::Connect(error);
    if (!connection)
        return nullptr;
    return std::make_unique<WaylandDisplay>(std::move(connection));
}

WaylandDisplay::WaylandDisplay(std::unique_ptr<WaylandConnection> connection)
    : fConnection(std::move(connection))
{ }

WaylandDisplay::~WaylandDisplay()
{
    Close();
}

status_t WaylandDisplay::Open(const DisplayRequest& request, std::string* error)
{
    Close();
    if (request.sizeGiven && (request.width <= 0 || request.height <= 0)) {
        set_error(error, "the window size must be positive");
        return B_BAD_VALUE;
    }
    if (request.windowId || request.rootWindow) {
        set_error(error,
            "there is no window of another program to draw into on Wayland (--window-id and "
            "-root need X11)");
        return B_UNSUPPORTED;
    }
    if (request.span) {
        set_error(error, "--span needs X11: on Wayland, --all-monitors covers every output");
        return B_UNSUPPORTED;
    }
    const WaylandGlobals& globals = fConnection->Globals();
    if (!globals.compositor || !globals.shm || (!globals.layerShell && !globals.wmBase)) {
        set_error(error,
            "the compositor offers no way to show a window (it lacks "
            + std::string(!globals.compositor ? "wl_compositor"
                    : !globals.shm            ? "wl_shm"
                                              : "both zwlr_layer_shell_v1 and xdg_wm_base")
            + ")");
        return B_UNSUPPORTED;
    }

    WaylandOutput* output = nullptr;
    status_t status = FindOutput(request, &output, error);
    if (status == B_OK)
        status = CreateRole(request, output, error);
    if (status == B_OK && !WaitForConfigure(error))
        status = B_ERROR;
    if (status != B_OK) {
        Close();
        return status;
    }
    TakeConfigure(fRole->AckConfigure());
    if (fLogicalWidth <= 0 || fLogicalHeight <= 0) {
        // A compositor that left the size to us: the request's, or the whole output.
        if (fCovering && output) {
            fLogicalWidth = output->LogicalWidth();
            fLogicalHeight = output->LogicalHeight();
        }
        if (fLogicalWidth <= 0 || fLogicalHeight <= 0) {
            fLogicalWidth = request.sizeGiven ? request.width : kDefaultWidth;
            fLogicalHeight = request.sizeGiven ? request.height : kDefaultHeight;
        }
    }
    UpdatePixelSize();

    const bool saving = request.mode == HostMode::save;
    fInput = InputExitPolicy(saving && request.exitOnInput);
    fCursor = std::make_unique<WaylandCursor>(*fConnection, saving && fCovering);
    if (WaylandSeat* seat = fConnection->Seat())
        seat->SetSink(this);
    if (request.showFps)
        fOverlay = std::make_unique<FpsOverlay>();

    int refresh = 0;
    if (output)
        refresh = output->RefreshMilliHz();
    else if (!fConnection->Outputs().empty())
        refresh = fConnection->Outputs().front()->RefreshMilliHz();
    double hz = refresh >= 24000 && refresh <= 500000 ? refresh / 1000.0 : kDefaultRefreshHz;
    fFrameInterval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / hz));
    return B_OK;
}

status_t WaylandDisplay::FindOutput(
    const DisplayRequest& request, WaylandOutput** output, std::string* error)
{
    const auto& outputs = fConnection->Outputs();
    if (!request.monitor && request.monitorName.empty())
        return B_OK;
    // Counted as the compositor announced them, or by name.
    size_t index = request.monitor ? size_t(*request.monitor) : outputs.size();
    for (size_t i = 0; i < outputs.size() && !request.monitor; i++) {
        if (outputs[i]->Name() == request.monitorName)
            index = i;
    }
    if (index >= outputs.size()) {
        std::string names;
        for (const auto& o : outputs)
            names += (names.empty() ? ": " : ", ") + o->Name();
        set_error(error,
            "there is no monitor "
                + (request.monitor ? std::to_string(*request.monitor) : request.monitorName)
                + " (the compositor has " + std::to_string(outputs.size()) + " output"
                + (outputs.size() == 1 ? "" : "s") + ", counted from 0" + names + ")");
        return B_BAD_VALUE;
    }
    *output = outputs[index].get();
    fOutputName = (*output)->GlobalName();
    return B_OK;
}

status_t WaylandDisplay::CreateRole(
    const DisplayRequest& request, WaylandOutput* output, std::string* error)
{
    const WaylandGlobals& globals = fConnection->Globals();
    const bool saving = request.mode == HostMode::save;
    fCovering = request.fullscreen || request.monitor || !request.monitorName.empty();
    fSurface = std::make_unique<WaylandSurface>(*fConnection);
    if (saving && fCovering && globals.layerShell) {
        fRole = std::make_unique<LayerSurfaceRole>(
            globals.layerShell, fSurface->Proxy(), output ? output->Proxy() : nullptr);
    } else if (globals.wmBase) {
        ToplevelRole::Options options;
        options.title = request.title.empty() ? "saverhost" : request.title;
        options.fullscreen = fCovering;
        options.output = output ? output->Proxy() : nullptr;
        fRole = std::make_unique<ToplevelRole>(
            globals.wmBase, globals.decorations, fSurface->Proxy(), options);
    } else {
        set_error(error, "the compositor offers no windows (xdg_wm_base), only layers");
        return B_UNSUPPORTED;
    }
    fSurface->CommitEmpty();
    return B_OK;
}

bool WaylandDisplay::WaitForConfigure(std::string* error)
{
    const Clock::time_point deadline = Clock::now() + WaylandConnection::kAnswerTimeout;
    while (!fRole->Configured() && !fRole->Closed()) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            set_error(error, "the compositor did not configure the surface");
            return false;
        }
        if (!fConnection->Dispatch(int(left.count()))) {
            set_error(error, fConnection->Message());
            return false;
        }
    }
    if (fRole->Closed()) {
        set_error(error, "the compositor closed the surface at once");
        return false;
    }
    return true;
}

void WaylandDisplay::TakeConfigure(SurfaceRole::Size size)
{
    if (size.width > 0 && size.width <= kLargestSide)
        fLogicalWidth = size.width;
    if (size.height > 0 && size.height <= kLargestSide)
        fLogicalHeight = size.height;
}

int32 WaylandDisplay::BufferScale() const
{
    // The densest output the surface is on; before it shows anywhere, the one it is for, else
    // the densest there is.
    int32 scale = 0;
    for (wl_output* proxy : fSurface->Outputs()) {
        if (const WaylandOutput* output = fConnection->FindOutput(proxy))
            scale = std::max(scale, output->Scale());
    }
    if (scale == 0 && fOutputName != 0) {
        if (const WaylandOutput* output = fConnection->FindOutput(fOutputName))
            scale = output->Scale();
    }
    if (scale == 0) {
        for (const auto& output : fConnection->Outputs())
            scale = std::max(scale, output->Scale());
    }
    return std::max(scale, 1);
}

double WaylandDisplay::Scale() const
{
    if (!fSurface)
        return 1;
    if (std::optional<uint32> preferred = fSurface->PreferredScale120())
        return *preferred / 120.0;
    return BufferScale();
}

void WaylandDisplay::UpdatePixelSize()
{
    int32 width, height;
    if (std::optional<uint32> preferred = fSurface->PreferredScale120()) {
        // A buffer of the exact size, shown at the logical size: round half away from zero, as
        // the fractional-scale protocol asks.
        width = int32(std::lround(fLogicalWidth * double(*preferred) / 120));
        height = int32(std::lround(fLogicalHeight * double(*preferred) / 120));
        fSurface->SetViewport(fLogicalWidth, fLogicalHeight);
    } else {
        // A whole number of logical pixels, as the buffer scale wants.
        const int32 scale = BufferScale();
        width = std::min(fLogicalWidth, kLargestSide / scale) * scale;
        height = std::min(fLogicalHeight, kLargestSide / scale) * scale;
        fSurface->SetBufferScale(scale);
    }
    // However large the compositor's sizes and scales: no more than a framebuffer can be.
    fWidth = std::clamp(width, 1, kLargestSide);
    fHeight = std::clamp(height, 1, kLargestSide);
}

void WaylandDisplay::Attach(BWindow* window)
{
    fWindow = window;
    // The host made it the size Width() x Height() said.
    fWindowWidth = fWidth;
    fWindowHeight = fHeight;
    fNextFrame = Clock::now();
    fWholeFrameDue = true;
    fPending.clear();
    fOverlayArea = PixelRect {};
}

void WaylandDisplay::NoteConnectionFailure(DisplayEvents* events)
{
    // A compositor that went away leaves nothing to show on: a close. One that found a fault in
    // what was sent is a failure, with its words.
    events->closed = true;
    if (fConnection->Failure() == WaylandFailure::protocol)
        events->failure = fConnection->Message();
}

DisplayEvents WaylandDisplay::Poll()
{
    DisplayEvents events;
    if (!fRole)
        return events;
    if (!fConnection->Dispatch(0)) {
        NoteConnectionFailure(&events);
        return events;
    }
    if (!fFailure.empty()) {
        events.closed = true;
        events.failure = fFailure;
        return events;
    }
    // The compositor closed the surface, or the output under it went away.
    if (fRole->Closed() || (fOutputName != 0 && !fConnection->FindOutput(fOutputName))) {
        events.closed = true;
        return events;
    }
    if (fEndedByInput)
        events.endedByInput = true;

    if (fRole->ConfigurePending())
        TakeConfigure(fRole->AckConfigure());
    UpdatePixelSize();
    if (fWindow && (fWindowWidth != fWidth || fWindowHeight != fHeight)) {
        fWindow->ResizeTo(float(fWidth - 1), float(fHeight - 1)); // inclusive edges
        fWindowWidth = fWidth;
        fWindowHeight = fHeight;
        events.resized = true;
        events.width = fWidth;
        events.height = fHeight;
        fInput.Rebase();
    }
    // Wayland has no raising a window on one's own; activation needs a token from input.
    if (fWindow)
        fWindow->TakeActivationRequest();
    return events;
}

void WaylandDisplay::AddPending(const PixelRect& rect)
{
    if (rect.IsEmpty())
        return;
    fPending.push_back(rect);
    if (fPending.size() > kMostPendingRects) {
        PixelRect all;
        for (const PixelRect& r : fPending)
            all = all | r;
        fPending.assign(1, all);
    }
}

void WaylandDisplay::Present()
{
    if (fWindow && fRole && fRole->Configured() && fFailure.empty()) {
        if (!fShadow)
            fShadow = std::make_unique<Framebuffer>(fWidth, fHeight);
        const int32 oldWidth = fShadow->Width(), oldHeight = fShadow->Height();
        fWindow->PresentInto(*fShadow, &fChanged);
        if (oldWidth != fShadow->Width() || oldHeight != fShadow->Height())
            fWholeFrameDue = true;
        if (fWholeFrameDue) {
            fPending.assign(1, fShadow->Rect());
            fWholeFrameDue = false;
        } else {
            for (const PixelRect& rect : fChanged)
                AddPending(rect);
        }
        const bool overlayChanged = fOverlay && fOverlay->Update(fWindow->Stats(), Clock::now());
        if (fSurface->ReadyForFrame())
            ShowFrame(overlayChanged);
    }
    Pace();
}

void WaylandDisplay::ShowFrame(bool overlayChanged)
{
    WaylandSurface::Patch patch;
    bool overlayDue = false;
    if (fOverlay) {
        const PixelRect area = fOverlay->Area(fShadow->Width(), fShadow->Height());
        if (!(area == fOverlayArea)) {
            // Where the read-out was and is no more shows the picture again.
            AddPending(fOverlayArea & fShadow->Rect());
            fOverlayArea = area;
            overlayDue = true;
        }
        overlayDue = overlayDue || overlayChanged;
        for (const PixelRect& rect : fPending)
            overlayDue = overlayDue || !(rect & area).IsEmpty();
        if (!area.IsEmpty()) {
            fOverlay->Compose(*fShadow, area, &fOverlayPixels);
            patch.area = area;
            patch.pixels = &fOverlayPixels;
        }
    }
    if (fPending.empty() && !overlayDue)
        return;
    std::string error;
    const uint64 before = fSurface->PixelsCopied();
    switch (fSurface->Show(*fShadow, fPending, fOverlay ? &patch : nullptr, &error)) {
    case WaylandSurface::ShowResult::shown:
        fFramesUploaded++;
        fPixelsUploaded += fSurface->PixelsCopied() - before;
        fPending.clear();
        break;
    case WaylandSurface::ShowResult::busy:
        break;
    case WaylandSurface::ShowResult::failed:
        fFailure = error;
        break;
    }
}

void WaylandDisplay::Pace()
{
    // A fixed schedule at the output's rate, as the headless backend keeps. The compositor's
    // events (frame callbacks, releases, input) wait for the next Poll: waking for each would
    // cost more than the frame they are about.
    Clock::time_point now = Clock::now();
    fNextFrame += fFrameInterval;
    if (fNextFrame < now - fFrameInterval)
        fNextFrame = now;
    else if (fNextFrame > now)
        std::this_thread::sleep_until(fNextFrame);
}

void WaylandDisplay::KeyPressed()
{
    if (fInput.KeyPressed())
        fEndedByInput = true;
}

void WaylandDisplay::ButtonPressed()
{
    if (fInput.ButtonPressed())
        fEndedByInput = true;
}

void WaylandDisplay::PointerEntered(wl_surface* surface, uint32 serial, double x, double y)
{
    if (!fSurface || surface != fSurface->Proxy())
        return;
    if (fCursor && fConnection->Seat())
        fCursor->Set(fConnection->Seat()->Pointer(), serial, BufferScale());
    // Measured afresh from where it came in.
    fInput.Rebase();
    fInput.PointerAt(int32(std::lround(x)), int32(std::lround(y)));
}

void WaylandDisplay::PointerMoved(double x, double y)
{
    if (fInput.PointerAt(int32(std::lround(x)), int32(std::lround(y))))
        fEndedByInput = true;
}

void WaylandDisplay::Close()
{
    fWindow = nullptr;
    if (WaylandSeat* seat = fConnection->Seat())
        seat->SetSink(nullptr);
    fCursor.reset();
    fRole.reset();
    fSurface.reset();
    fOverlay.reset();
    fOverlayArea = PixelRect {};
    fOutputName = 0;
    fCovering = false;
    fLogicalWidth = fLogicalHeight = 0;
    fPending.clear();
    fWholeFrameDue = true;
    fEndedByInput = false;
    fConnection->Flush();
}

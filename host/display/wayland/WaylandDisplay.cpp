#include "display/wayland/WaylandDisplay.h"

#include "display/DriverAvailability.h"
#include "display/FrameSchedule.h"
#include "display/WindowEvents.h"
#include "display/wayland/LayerSurfaceRole.h"
#include "display/wayland/ToplevelRole.h"
#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandCursor.h"
#include "display/wayland/WaylandMonitorWatch.h"
#include "display/wayland/WaylandSurface.h"

#include <algorithm>
#include <cmath>
#include <wayland-client.h>

namespace {

void set_error(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

const DisplayDriver WaylandDisplay::kDriver { "wayland", DriverAvailability::Wayland,
    WaylandDisplay::Create, WaylandDisplay::ListMonitors, WaylandMonitorWatch::Open };

const DisplayDriver* saverhost_display_driver()
{
    return &WaylandDisplay::kDriver;
}

std::unique_ptr<Display> WaylandDisplay::Create(std::string* error)
{
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::Connect(error);
    if (!connection)
        return nullptr;
    return std::make_unique<WaylandDisplay>(std::move(connection));
}

status_t WaylandDisplay::ListMonitors(std::vector<MonitorGeometry>* monitors, std::string* error)
{
    const std::unique_ptr<MonitorWatch> watch = WaylandMonitorWatch::Open(error);
    return watch ? watch->List(monitors, error) : B_ERROR;
}

WaylandDisplay::WaylandDisplay(std::unique_ptr<WaylandConnection> connection)
    : fConnection(std::move(connection))
{ }

WaylandDisplay::~WaylandDisplay()
{
    // Closed here and not left to the base destructor, where virtual calls no longer reach this
    // class's overrides and its members are already gone.
    Close();
}

status_t WaylandDisplay::OpenWindow(
    const DisplayRequest& request, OpenedWindow* opened, std::string* error)
{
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
    if (status != B_OK)
        return status;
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
    if (!fCovering && !AwaitPlacement(error))
        return B_ERROR;

    fCursor = std::make_unique<WaylandCursor>(
        *fConnection, request.mode == HostMode::save && fCovering);
    if (WaylandSeat* seat = fConnection->Seat())
        seat->SetSink(this);

    const WaylandOutput* rated = output;
    if (!rated && !fConnection->Outputs().empty())
        rated = fConnection->Outputs().front().get();
    const int32 refresh = rated ? rated->RefreshMilliHz() : 0;
    opened->frameInterval = FrameSchedule::IntervalForRate(
        refresh > 0 ? int32(std::lround(refresh / 1000.0)) : FrameSchedule::kDefaultRate);
    opened->width = fWidth;
    opened->height = fHeight;
    opened->scale = TextScale();
    // The buffers hold what the surface shows; what one lacks comes from the window's
    // framebuffer, under its lock.
    opened->direct = true;
    opened->framesAsked = true;
    return B_OK;
}

// Leaves `output` null and returns B_OK when neither a number nor a name was given. A number wins
// over a name; outputs.size() serves as the index for "not found", and a negative number cast to
// size_t would turn huge, so one range check catches them all.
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
        // For two outputs DP-1 and HDMI-A-1 the message ends "counted from 0: DP-1, HDMI-A-1)".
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
    // The registry name is kept, not the pointer, so that PollWindow can look it up and notice
    // that the output was removed.
    fOutputName = (*output)->GlobalName();
    return B_OK;
}

// Sets fCovering, which OpenWindow reads afterwards for the size, the placement and the cursor. A
// run that covers without naming a monitor passes a null output to the role.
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
        // OpenWindow let this compositor through for its layer shell, but a layer is used just for
        // a save run that covers an output.
        set_error(error, "the compositor offers no windows (xdg_wm_base), only layers");
        return B_UNSUPPORTED;
    }
    // The role has to be on the surface before this commit without a buffer: it is what prompts
    // the compositor to send the first configure.
    fSurface->CommitEmpty();
    return B_OK;
}

bool WaylandDisplay::WaitForConfigure(std::string* error)
{
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole wait: other events wake Dispatch early, and a fresh timeout for
    // each pass could stretch the wait without end.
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
    // The loop also ends on a close, so a surface can get here without a configure.
    if (fRole->Closed()) {
        set_error(error, "the compositor closed the surface at once");
        return false;
    }
    return true;
}

bool WaylandDisplay::AwaitPlacement(std::string* error)
{
    // A tiling compositor (sway) leaves a new window's size to it until the window maps, then
    // sends the tile's: mapped black, the add-on starts at the tile's size, not at the size
    // asked for. The compositor answers the commit within two round trips (sway sends the
    // configure once the commit's dispatch is over, after the first sync's answer); one that
    // places windows where they ask sends nothing, and nothing is waited for.
    const Framebuffer blank(fWidth, fHeight);
    const Frame whole { &blank, { FramePiece { blank.Rect(), blank.Row(0), blank.Width() } }, {} };
    if (fSurface->Show(whole, error) == WaylandSurface::ShowResult::failed)
        return false;
    for (int round = 0; round < 2; round++) {
        if (!fConnection->Sync()) {
            set_error(error, fConnection->Message());
            return false;
        }
    }
    if (fRole->Closed()) {
        set_error(error, "the compositor closed the window at once");
        return false;
    }
    if (fRole->ConfigurePending()) {
        TakeConfigure(fRole->AckConfigure());
        UpdatePixelSize();
    }
    return true;
}

// Each side is judged alone: 1920x0 sets the width and keeps the height, and 20000 is ignored as
// beyond kLargestSide.
void WaylandDisplay::TakeConfigure(SurfaceRole::Size size)
{
    if (size.width > 0 && size.width <= kLargestSide)
        fLogicalWidth = size.width;
    if (size.height > 0 && size.height <= kLargestSide)
        fLogicalHeight = size.height;
}

// Zero marks "nothing found yet", which works because an output's scale is at least 1. A window
// across outputs of scale 1 and 2 gets 2.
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
    // Also reached when the output the run was for is gone. With no outputs at all the result is
    // 1.
    if (scale == 0) {
        for (const auto& output : fConnection->Outputs())
            scale = std::max(scale, output->Scale());
    }
    return std::max(scale, 1);
}

double WaylandDisplay::TextScale() const
{
    // The preferred scale counts in 120ths: 150 is 1.25.
    if (std::optional<uint32> preferred = fSurface->PreferredScale120())
        return *preferred / 120.0;
    return BufferScale();
}

// Turns the logical size into fWidth and fHeight and tells the surface how its buffers map back to
// it. The last clamp matters above all for fractional scales: 16384 at 240 (2.0) gives 32768, cut
// to 16384.
void WaylandDisplay::UpdatePixelSize()
{
    int32 width, height;
    if (std::optional<uint32> preferred = fSurface->PreferredScale120()) {
        // A buffer of the exact size, shown at the logical size: round half away from zero, as
        // the fractional-scale protocol asks.
        width = int32(std::lround(fLogicalWidth * double(*preferred) / 120));
        // A height of 803 at 180 (1.5) is 1204.5 and becomes 1205.
        height = int32(std::lround(fLogicalHeight * double(*preferred) / 120));
        fSurface->SetViewport(fLogicalWidth, fLogicalHeight);
    } else {
        // A whole number of logical pixels, as the buffer scale wants.
        const int32 scale = BufferScale();
        // The limit is applied before multiplying, so the result stays a multiple of the scale,
        // which Wayland demands of a buffer. At scale 3, 6000 is cut to 5461 and gives 16383;
        // cutting the product to 16384 would break the rule.
        width = std::min(fLogicalWidth, kLargestSide / scale) * scale;
        height = std::min(fLogicalHeight, kLargestSide / scale) * scale;
        fSurface->SetBufferScale(scale);
    }
    // However large the compositor's sizes and scales: no more than a framebuffer can be.
    fWidth = std::clamp(width, 1, kLargestSide);
    fHeight = std::clamp(height, 1, kLargestSide);
}

// Takes in what the compositor has sent without waiting, then reports either one ending or the
// current size. A lost connection is checked first, since nothing after it could be answered.
void WaylandDisplay::PollWindow(WindowEvents& events)
{
    if (!fRole)
        return;
    // The seat's callbacks run inside Dispatch and find `events` through this pointer. It is
    // cleared right after, because the reference belongs to the caller.
    fEvents = &events;
    const bool connected = fConnection->Dispatch(0);
    fEvents = nullptr;
    // A compositor that went away leaves nothing to show on: a close. One that found a fault in
    // what was sent is a failure, with its words.
    if (!connected) {
        if (fConnection->Failure() == WaylandFailure::protocol)
            events.Failed(fConnection->Message());
        else
            events.Closed();
        return;
    }
    if (!fFailure.empty()) {
        events.Failed(fFailure);
        return;
    }
    // The compositor closed the surface, or the output under it went away.
    if (fRole->Closed() || (fOutputName != 0 && !fConnection->FindOutput(fOutputName))) {
        events.Closed();
        return;
    }
    const int32 width = fWidth, height = fHeight;
    if (fRole->ConfigurePending())
        TakeConfigure(fRole->AckConfigure());
    // Done on each poll and not just after a configure: the scale can change by itself when the
    // surface moves to another output.
    UpdatePixelSize();
    // Pointer positions from before the size change are no measure for those after it.
    if (fWidth != width || fHeight != height)
        events.PointerRebase();
    events.SizeIs(fWidth, fHeight);
}

int WaylandDisplay::ConnectionFd() const
{
    if (!fRole || fConnection->Failure() != WaylandFailure::none)
        return -1;
    return wl_display_get_fd(fConnection->Display());
}

bool WaylandDisplay::FrameWanted()
{
    return fSurface && fSurface->ReadyForFrame();
}

bool WaylandDisplay::ShowFrame(const Frame& frame)
{
    if (!fSurface)
        return false;
    std::string error;
    switch (fSurface->Show(frame, &error)) {
    case WaylandSurface::ShowResult::shown:
        return true;
    case WaylandSurface::ShowResult::busy:
        return false;
    case WaylandSurface::ShowResult::failed:
        fFailure = error;
        return false;
    }
    return false;
}

// Input that arrives outside PollWindow, as during a round trip, finds fEvents null and is
// dropped.
void WaylandDisplay::KeyPressed()
{
    if (fEvents)
        fEvents->KeyPressed();
}

void WaylandDisplay::ButtonPressed()
{
    if (fEvents)
        fEvents->ButtonPressed();
}

void WaylandDisplay::PointerEntered(wl_surface* surface, uint32 serial, double x, double y)
{
    if (!fSurface || surface != fSurface->Proxy())
        return;
    // Wayland leaves the cursor undefined on entry and accepts a new one only with the serial of
    // an enter event, so it is set each time.
    if (fCursor && fConnection->Seat())
        fCursor->Set(fConnection->Seat()->Pointer(), serial, BufferScale());
    // Measured afresh from where it came in.
    if (fEvents) {
        // The rebase goes first, so that the entry point is the new base and not a move from the
        // old position.
        fEvents->PointerRebase();
        fEvents->PointerAt(int32(std::lround(x)), int32(std::lround(y)));
    }
}

// Motion events name no surface, so there is none to compare here.
void WaylandDisplay::PointerMoved(double x, double y)
{
    if (fEvents)
        fEvents->PointerAt(int32(std::lround(x)), int32(std::lround(y)));
}

void WaylandDisplay::CloseWindow()
{
    if (WaylandSeat* seat = fConnection->Seat())
        seat->SetSink(nullptr);
    fCursor.reset();
    fRole.reset();
    fSurface.reset();
    fOutputName = 0;
    fCovering = false;
    fLogicalWidth = fLogicalHeight = 0;
    fWidth = fHeight = 0;
    fFailure.clear();
    fConnection->Flush();
}

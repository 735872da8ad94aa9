#include "display/wayland/WaylandOutput.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <wayland-client.h>

namespace {

// Releasing (rather than just dropping) the output object is version 3 on.
constexpr uint32 kReleaseVersion = 3;

} // namespace

// libwayland keeps the pointer to the listener and does not copy it, hence the static table. It
// also keeps `this`, so the object must stay at one address.
WaylandOutput::WaylandOutput(wl_output* output, uint32 globalName, uint32 version)
    : fOutput(output)
    , fGlobalName(globalName)
    , fVersion(version)
{
    static const wl_output_listener listener = {
        .geometry = HandleGeometry,
        .mode = HandleMode,
        .done = HandleDone,
        .scale = HandleScale,
        .name = HandleName,
        .description = HandleDescription,
    };
    wl_output_add_listener(fOutput, &listener, this);
}

// The xdg-output was made from fOutput and goes first. Release tells the compositor; destroy just
// drops the client's side, which is all that versions below 3 allow.
WaylandOutput::~WaylandOutput()
{
    if (fXdgOutput)
        zxdg_output_v1_destroy(fXdgOutput);
    if (fVersion >= kReleaseVersion)
        wl_output_release(fOutput);
    else
        wl_output_destroy(fOutput);
}

// A second call or a null manager does nothing. Once fXdgOutput is set, HandleGeometry stops
// writing the position.
void WaylandOutput::AddXdgOutput(zxdg_output_manager_v1* manager)
{
    if (fXdgOutput || !manager)
        return;
    static const zxdg_output_v1_listener listener = {
        .logical_position = HandleLogicalPosition,
        .logical_size = HandleLogicalSize,
        .done = HandleXdgDone,
        .name = HandleXdgName,
        .description = HandleXdgDescription,
    };
    fXdgOutput = zxdg_output_manager_v1_get_xdg_output(manager, fOutput);
    zxdg_output_v1_add_listener(fXdgOutput, &listener, this);
}

// Without a logical size, a mode 3840 wide at scale 2 gives 1920. The division holds because
// fScale starts at 1 and HandleScale keeps it from 1 to 8.
int32 WaylandOutput::LogicalWidth() const
{
    return fLogicalWidth > 0 ? fLogicalWidth : fPixelWidth / fScale;
}

int32 WaylandOutput::LogicalHeight() const
{
    return fLogicalHeight > 0 ? fLogicalHeight : fPixelHeight / fScale;
}

void WaylandOutput::HandleGeometry(
    void* data, wl_output*, int32 x, int32 y, int32, int32, int32, const char*, const char*, int32)
{
    auto* self = static_cast<WaylandOutput*>(data);
    // xdg-output's logical position, when it comes, is the one that counts.
    if (!self->fXdgOutput) {
        self->fX = x;
        self->fY = y;
    }
}

void WaylandOutput::HandleMode(
    void* data, wl_output*, uint32 flags, int32 width, int32 height, int32 refresh)
{
    // A compositor may list other modes too; they must not overwrite the one in use.
    if (!(flags & WL_OUTPUT_MODE_CURRENT))
        return;
    auto* self = static_cast<WaylandOutput*>(data);
    self->fPixelWidth = width;
    self->fPixelHeight = height;
    self->fRefresh = refresh;
}

// Stays true from the first round on. Later changes go straight into the fields, with no mark that
// a new round is under way.
void WaylandOutput::HandleDone(void* data, wl_output*)
{
    static_cast<WaylandOutput*>(data)->fDone = true;
}

// A factor of 0 becomes 1 and 20 becomes 8.
void WaylandOutput::HandleScale(void* data, wl_output*, int32 factor)
{
    // Beyond any real display's.
    static_cast<WaylandOutput*>(data)->fScale = std::clamp(factor, 1, kMostScale);
}

void WaylandOutput::HandleName(void* data, wl_output*, const char* name)
{
    static_cast<WaylandOutput*>(data)->fName = name ? name : "";
}

void WaylandOutput::HandleDescription(void* data, wl_output*, const char* description)
{
    static_cast<WaylandOutput*>(data)->fDescription = description ? description : "";
}

void WaylandOutput::HandleLogicalPosition(void* data, zxdg_output_v1*, int32 x, int32 y)
{
    auto* self = static_cast<WaylandOutput*>(data);
    self->fX = x;
    self->fY = y;
}

void WaylandOutput::HandleLogicalSize(void* data, zxdg_output_v1*, int32 width, int32 height)
{
    auto* self = static_cast<WaylandOutput*>(data);
    self->fLogicalWidth = width;
    self->fLogicalHeight = height;
}

// fDone follows wl_output alone. The handler must exist all the same, as libwayland aborts on an
// event whose listener entry is null.
void WaylandOutput::HandleXdgDone(void*, zxdg_output_v1*) { }

void WaylandOutput::HandleXdgName(void* data, zxdg_output_v1*, const char* name)
{
    // wl_output's own name (version 4) says the same; xdg-output's serves older compositors.
    auto* self = static_cast<WaylandOutput*>(data);
    // Filling only an empty name makes the order of events irrelevant: HandleName overwrites
    // whatever came from here.
    if (self->fName.empty() && name)
        self->fName = name;
}

void WaylandOutput::HandleXdgDescription(void* data, zxdg_output_v1*, const char* description)
{
    auto* self = static_cast<WaylandOutput*>(data);
    if (self->fDescription.empty() && description)
        self->fDescription = description;
}

#include "display/wayland/WaylandConnection.h"

#include "display/DisplayEnvironment.h"
#include "display/wayland/WlrLayerShell.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#if SAVERHOST_HAVE_FRACTIONAL_SCALE
#include "fractional-scale-v1-client-protocol.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <wayland-client.h>

namespace {

// The newest version of each interface this code knows; the compositor may offer less.
constexpr uint32 kCompositorVersion = 4; // damage_buffer
// Raising one of these versions also means adding handlers for the events it brings, since
// libwayland aborts on an event without one.
constexpr uint32 kSeatVersion = 5;
constexpr uint32 kOutputVersion = 4; // name, description
constexpr uint32 kXdgOutputManagerVersion = 3;
constexpr uint32 kLayerShellVersion = 4;
constexpr uint32 kWmBaseVersion = 3;

// libwayland reports the compositor's error message through its log, and only there: the last
// line it logged, kept for the failure report instead of being printed on its own.
std::mutex gLogLock;
std::string gLastLogLine;

// Takes the place of libwayland's own log printing. Lines longer than 511 characters are cut, and
// trailing line ends go so that the failure message stays on one line.
void keep_log_line(const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::lock_guard<std::mutex> lock(gLogLock);
    gLastLogLine = text;
}

std::string last_log_line()
{
    std::lock_guard<std::mutex> lock(gLogLock);
    return gLastLogLine;
}

// Binds at the lower of the two versions, because asking for more than is offered is a protocol
// error: offered 6 with newest 4 binds 4, offered 3 binds 3. The cast is unchecked, so T must
// match `interface`.
template <typename T>
T* bind(wl_registry* registry, uint32 name, const wl_interface* interface, uint32 offered,
    uint32 newest)
{
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, newest)));
}

// A compositor may treat a client that leaves pings unanswered as hung; the answer goes out only
// while events are being dispatched.
void pong(void*, xdg_wm_base* base, uint32 serial)
{
    xdg_wm_base_pong(base, serial);
}

// Called once for each format the compositor supports, after wl_shm is bound.
void shm_format(void* data, wl_shm*, uint32 format)
{
    if (format == WL_SHM_FORMAT_XBGR8888)
        static_cast<WaylandGlobals*>(data)->shmTakesXbgr = true;
}

} // namespace

std::string WaylandConnection::DisplayName()
{
    return DisplayEnvironment::Value("WAYLAND_DISPLAY", "wayland-0");
}

std::unique_ptr<WaylandConnection> WaylandConnection::Connect(std::string* error)
{
    // The log handler is global to the process, so it is set once, before the first connection can
    // log anything.
    static std::once_flag logHandler;
    std::call_once(logHandler, [] { wl_log_set_handler_client(keep_log_line); });

    const std::string failed = "cannot connect to Wayland display " + DisplayName();
    // With null, libwayland picks the display from the environment itself; DisplayName() serves
    // only the error text.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        *error = failed;
        return nullptr;
    }
    // The connection owns the display from here on, so the failure return below disconnects
    // through the destructor.
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // The globals, then what the outputs say of themselves.
    if (!connection->Sync() || !connection->Sync()) {
        *error = failed + ": " + connection->Message();
        return nullptr;
    }
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display)
    : fDisplay(display)
{
    static const wl_registry_listener listener = {
        .global = HandleGlobal,
        .global_remove = HandleGlobalRemove,
    };
    // Only asks for the registry; the announcements arrive in the first Sync, by which time the
    // listener is in place.
    fRegistry = wl_display_get_registry(fDisplay);
    wl_registry_add_listener(fRegistry, &listener, this);
}

WaylandConnection::~WaylandConnection()
{
    // Proxies have to be destroyed before the display is disconnected. Outputs and the seat go
    // first, ahead of the managers.
    fOutputs.clear();
    fSeat.reset();
#if SAVERHOST_HAVE_FRACTIONAL_SCALE
    if (fGlobals.fractionalScale)
        wp_fractional_scale_manager_v1_destroy(fGlobals.fractionalScale);
#endif
    if (fGlobals.viewporter)
        wp_viewporter_destroy(fGlobals.viewporter);
    if (fGlobals.outputManager)
        zxdg_output_manager_v1_destroy(fGlobals.outputManager);
    if (fGlobals.decorations)
        zxdg_decoration_manager_v1_destroy(fGlobals.decorations);
    if (fGlobals.wmBase)
        xdg_wm_base_destroy(fGlobals.wmBase);
    if (fGlobals.layerShell) {
        // The destroy request exists only since version 3 of the layer shell. For an older one
        // just the client's proxy is freed, as sending the request would be a protocol error.
        if (zwlr_layer_shell_v1_get_version(fGlobals.layerShell) >= 3)
            zwlr_layer_shell_v1_destroy(fGlobals.layerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(fGlobals.layerShell));
    }
    if (fGlobals.shm)
        wl_shm_destroy(fGlobals.shm);
    if (fGlobals.compositor)
        wl_compositor_destroy(fGlobals.compositor);
    if (fRegistry)
        wl_registry_destroy(fRegistry);
    // Sends the destructions, unless the connection is gone anyway.
    if (fFailure == WaylandFailure::none)
        wl_display_flush(fDisplay);
    wl_display_disconnect(fDisplay);
}

void WaylandConnection::HandleGlobal(
    void* data, wl_registry* registry, uint32 name, const char* interface, uint32 version)
{
    auto* self = static_cast<WaylandConnection*>(data);
    WaylandGlobals& g = self->fGlobals;
    const std::string_view which = interface;
    if (which == wl_compositor_interface.name && !g.compositor) {
        g.compositor = bind<wl_compositor>(
            registry, name, &wl_compositor_interface, version, kCompositorVersion);
        g.compositorVersion = std::min(version, kCompositorVersion);
    } else if (which == wl_shm_interface.name && !g.shm) {
        g.shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
        static const wl_shm_listener listener = { .format = shm_format };
        wl_shm_add_listener(g.shm, &listener, &g);
    } else if (which == wl_seat_interface.name && !self->fSeat) {
        self->fSeat = std::make_unique<WaylandSeat>(
            bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion));
    } else if (which == wl_output_interface.name) {
        self->AddOutput(name, version);
    } else if (which == zxdg_output_manager_v1_interface.name && !g.outputManager) {
        g.outputManager = bind<zxdg_output_manager_v1>(
            registry, name, &zxdg_output_manager_v1_interface, version, kXdgOutputManagerVersion);
        for (const std::unique_ptr<WaylandOutput>& output : self->fOutputs)
            output->AddXdgOutput(g.outputManager);
    } else if (which == zwlr_layer_shell_v1_interface.name && !g.layerShell) {
        g.layerShell = bind<zwlr_layer_shell_v1>(
            registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
    } else if (which == xdg_wm_base_interface.name && !g.wmBase) {
        g.wmBase
            = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, kWmBaseVersion);
        static const xdg_wm_base_listener listener = { .ping = pong };
        xdg_wm_base_add_listener(g.wmBase, &listener, self);
    } else if (which == zxdg_decoration_manager_v1_interface.name && !g.decorations) {
        g.decorations = bind<zxdg_decoration_manager_v1>(
            registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (which == wp_viewporter_interface.name && !g.viewporter) {
        g.viewporter = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
#if SAVERHOST_HAVE_FRACTIONAL_SCALE
    } else if (which == wp_fractional_scale_manager_v1_interface.name && !g.fractionalScale) {
        g.fractionalScale = bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
#endif
    }
}

void WaylandConnection::AddOutput(uint32 name, uint32 version)
{
    auto* output = bind<wl_output>(fRegistry, name, &wl_output_interface, version, kOutputVersion);
    // Held by pointer, so that a WaylandOutput stays at its address when the vector grows.
    fOutputs.push_back(
        std::make_unique<WaylandOutput>(output, name, std::min(version, kOutputVersion)));
    fOutputs.back()->AddXdgOutput(fGlobals.outputManager);
    fOutputsAnnounced++;
}

void WaylandConnection::HandleGlobalRemove(void* data, wl_registry*, uint32 name)
{
    // Of the globals in use only outputs come and go in practice (a monitor unplugged).
    auto* self = static_cast<WaylandConnection*>(data);
    // Names of other globals match nothing here. Removing an output destroys it, so a pointer from
    // FindOutput must not be kept across a Dispatch.
    std::erase_if(self->fOutputs,
        [name](const std::unique_ptr<WaylandOutput>& o) { return o->GlobalName() == name; });
}

WaylandOutput* WaylandConnection::FindOutput(uint32 globalName) const
{
    for (const std::unique_ptr<WaylandOutput>& output : fOutputs) {
        if (output->GlobalName() == globalName)
            return output.get();
    }
    return nullptr;
}

WaylandOutput* WaylandConnection::FindOutput(const wl_output* proxy) const
{
    for (const std::unique_ptr<WaylandOutput>& output : fOutputs) {
        if (output->Proxy() == proxy)
            return output.get();
    }
    return nullptr;
}

bool WaylandConnection::Sync(std::chrono::milliseconds timeout)
{
    if (fFailure != WaylandFailure::none)
        return false;
    bool done = false;
    static const wl_callback_listener listener = {
        .done = [](void* data, wl_callback*, uint32) { *static_cast<bool*>(data) = true; },
    };
    wl_callback* callback = wl_display_sync(fDisplay);
    wl_callback_add_listener(callback, &listener, &done);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            fMessage
                = "the compositor did not answer within " + std::to_string(timeout.count()) + " ms";
            break;
        }
        if (!Dispatch(int(left.count())))
            break;
    }
    wl_callback_destroy(callback);
    return done;
}

bool WaylandConnection::Dispatch(int timeoutMs)
{
    if (fFailure != WaylandFailure::none)
        return false;
    while (wl_display_prepare_read(fDisplay) != 0) {
        if (wl_display_dispatch_pending(fDisplay) < 0)
            return NoteFailure();
    }
    short wanted = POLLIN;
    if (wl_display_flush(fDisplay) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(fDisplay);
            return NoteFailure();
        }
        // The socket is full: the rest goes once the compositor has read some.
        wanted |= POLLOUT;
    }
    pollfd p { wl_display_get_fd(fDisplay), wanted, 0 };
    int ready = poll(&p, 1, std::max(timeoutMs, 0));
    if (ready > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(fDisplay) < 0)
            return NoteFailure();
    } else {
        wl_display_cancel_read(fDisplay);
    }
    if (wl_display_dispatch_pending(fDisplay) < 0)
        return NoteFailure();
    // What the handlers asked (a keyboard for a new seat, a configure's answer) goes now: the
    // caller may sleep until the compositor answers it.
    Flush();
    return fFailure == WaylandFailure::none;
}

void WaylandConnection::Flush()
{
    // EAGAIN means a full socket: the rest stays queued for a later flush.
    if (fFailure == WaylandFailure::none && wl_display_flush(fDisplay) < 0 && errno != EAGAIN)
        NoteFailure();
}

bool WaylandConnection::NoteFailure()
{
    if (fFailure != WaylandFailure::none)
        return false;
    const int code = wl_display_get_error(fDisplay);
    if (code == EPROTO) {
        fFailure = WaylandFailure::protocol;
        std::string line = last_log_line();
        if (line.empty()) {
            const wl_interface* interface = nullptr;
            uint32 id = 0;
            uint32 error = wl_display_get_protocol_error(fDisplay, &interface, &id);
            line = std::string(interface ? interface->name : "[unknown]") + "@" + std::to_string(id)
                + ": error " + std::to_string(error);
        }
        fMessage = "the compositor reported a protocol error: " + line;
    } else {
        fFailure = WaylandFailure::lost;
        fMessage = std::string("the connection to the compositor was lost (")
            + std::strerror(code ? code : EPIPE) + ")";
    }
    return false;
}

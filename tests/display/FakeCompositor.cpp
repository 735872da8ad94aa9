#include "FakeCompositor.h"

#include "ext-idle-notify-v1-server-protocol.h"
#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "wlr-output-power-management-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

#include <cerrno>
#include <cstring>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

namespace {

// The mode announced for the output; windows are not held to it, since the configure event leaves
// their size to the client.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// Serves as the destructor request in the tables below. Destroying the resource also runs its
// destroy callback, so for a surface this leads to DestroySurface.
void destroy(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

// Requests the fake does nothing about.
constexpr auto ignore = [](auto...) {};

} // namespace

// What a surface has been given and not committed yet.
struct SurfaceState {
    // These three point into the FakeCompositor, which has to outlive the surface; its destructor
    // destroys the clients while its members still exist.
    FakeCompositor* compositor;
    FakeCompositor::Options* options;
    std::atomic<int>* frames;
    // Set by Attach and cleared by Commit once taken, so null means that the next commit brings no
    // new frame.
    wl_resource* buffer = nullptr;
    // Head of the list of frame callbacks still to be answered. It is unusable until wl_list_init
    // has run, which CreateSurface does.
    wl_list callbacks {};
};

struct FakeCompositor::Handlers {
    static void Attach(wl_client*, wl_resource* surface, wl_resource* buffer, int32_t, int32_t)
    {
        // A second attach before the commit replaces the first, and a null buffer makes the commit
        // count no frame.
        static_cast<SurfaceState*>(wl_resource_get_user_data(surface))->buffer = buffer;
    }

    static void Frame(wl_client* client, wl_resource* surface, uint32_t id)
    {
        auto* state = static_cast<SurfaceState*>(wl_resource_get_user_data(surface));
        wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
        // wl_callback has no requests, hence no table. The destroy callback unlinks the resource
        // however it ends, be it in Commit, in DestroySurface or when the client goes away, so the
        // list never holds a dead entry.
        wl_resource_set_implementation(callback, nullptr, nullptr,
            [](wl_resource* r) { wl_list_remove(wl_resource_get_link(r)); });
        // Inserting after the last element appends, so callbacks are answered in the order they
        // were requested.
        wl_list_insert(state->callbacks.prev, wl_resource_get_link(callback));
    }

    static void Commit(wl_client*, wl_resource* surface)
    {
        auto* state = static_cast<SurfaceState*>(wl_resource_get_user_data(surface));
        if (state->buffer) {
            // The count spans all surfaces of this compositor and includes the frame that fails.
            // With failAfter 3, frames 1 to 3 pass, the next makes the count 4, and 4 > 3 posts
            // the error.
            const int frame = ++*state->frames;
            if (state->options->failAfter > 0 && frame > state->options->failAfter) {
                // The "%s" keeps percent signs in the message from being read as a format. A
                // protocol error is fatal to the client, so the return skips the sizes, the
                // release and the callbacks.
                wl_resource_post_error(surface, WL_SURFACE_ERROR_INVALID_SIZE, "%s",
                    state->options->failMessage.c_str());
                return;
            }
            // Null for a buffer that is not from wl_shm; the sizes then keep their previous
            // values.
            if (wl_shm_buffer* shm = wl_shm_buffer_get(state->buffer)) {
                std::lock_guard<std::mutex> lock(state->compositor->fSizesLock);
                state->compositor->fSizes.bufferWidth = wl_shm_buffer_get_width(shm);
                state->compositor->fSizes.bufferHeight = wl_shm_buffer_get_height(shm);
            }
            // Nothing here reads the pixels, so the client can have the buffer back at once.
            wl_buffer_send_release(state->buffer);
            state->buffer = nullptr;
        }
        wl_resource* callback;
        wl_resource* next;
        // The safe variant is needed because destroying a callback unlinks it during the walk.
        // This also runs for a commit without a buffer.
        wl_resource_for_each_safe(callback, next, &state->callbacks)
        {
            wl_callback_send_done(callback, 0);
            wl_resource_destroy(callback);
        }
    }

    // Runs when the client destroys the surface and when the client itself goes away. The
    // callbacks must go before the state, since their links lead into the list head stored there.
    static void DestroySurface(wl_resource* surface)
    {
        auto* state = static_cast<SurfaceState*>(wl_resource_get_user_data(surface));
        wl_resource* callback;
        wl_resource* next;
        wl_resource_for_each_safe(callback, next, &state->callbacks) wl_resource_destroy(callback);
        delete state;
    }

    static void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id)
    {
        static const struct wl_surface_interface implementation = {
            .destroy = destroy,
            .attach = Attach,
            .damage = ignore,
            .frame = Frame,
            .set_opaque_region = ignore,
            .set_input_region = ignore,
            .commit = Commit,
            .set_buffer_transform = ignore,
            .set_buffer_scale = ignore,
            .damage_buffer = ignore,
            .offset = ignore,
        };
        auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(compositor));
        // Owned by the surface resource and freed in DestroySurface.
        auto* state = new SurfaceState { self, &self->fOptions, &self->fFrames };
        wl_list_init(&state->callbacks);
        wl_resource* surface = wl_resource_create(
            client, &wl_surface_interface, wl_resource_get_version(compositor), id);
        wl_resource_set_implementation(surface, &implementation, state, DestroySurface);
    }

    static void CreateRegion(wl_client* client, wl_resource*, uint32_t id)
    {
        static const struct wl_region_interface implementation = {
            .destroy = destroy,
            .add = ignore,
            .subtract = ignore,
        };
        wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
        wl_resource_set_implementation(region, &implementation, nullptr, nullptr);
    }

    static void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        static const struct wl_compositor_interface implementation = {
            .create_surface = CreateSurface,
            .create_region = CreateRegion,
        };
        wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, version, id);
        wl_resource_set_implementation(resource, &implementation, data, nullptr);
    }

    static void BindOutput(wl_client* client, void*, uint32_t version, uint32_t id)
    {
        static const struct wl_output_interface implementation = { .release = destroy };
        wl_resource* output = wl_resource_create(client, &wl_output_interface, version, id);
        wl_resource_set_implementation(output, &implementation, nullptr, nullptr);
        wl_output_send_geometry(output, 0, 0, 320, 240, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "fake",
            WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, kWidth, kHeight, 60000);
        if (version >= 2) {
            wl_output_send_scale(output, 1);
            wl_output_send_done(output);
        }
    }

    static void GetToplevel(wl_client* client, wl_resource* xdgSurface, uint32_t id)
    {
        static const struct xdg_toplevel_interface implementation = {
            .destroy = destroy,
            .set_parent = ignore,
            .set_title = ignore,
            .set_app_id = ignore,
            .show_window_menu = ignore,
            .move = ignore,
            .resize = ignore,
            .set_max_size = ignore,
            .set_min_size = ignore,
            .set_maximized = ignore,
            .unset_maximized = ignore,
            .set_fullscreen = ignore,
            .unset_fullscreen = ignore,
            .set_minimized = ignore,
        };
        wl_resource* toplevel = wl_resource_create(
            client, &xdg_toplevel_interface, wl_resource_get_version(xdgSurface), id);
        wl_resource_set_implementation(toplevel, &implementation, nullptr, nullptr);
        // Sized by the client, configured at once.
        wl_array states;
        wl_array_init(&states);
        // A size of 0 x 0 leaves the choice to the client, and the empty array means no special
        // state. The xdg_surface configure has to come last, as it closes the sequence; its serial
        // can be fixed because ack_configure is ignored.
        xdg_toplevel_send_configure(toplevel, 0, 0, &states);
        wl_array_release(&states);
        xdg_surface_send_configure(xdgSurface, 1);
    }

    // The wl_surface argument goes unused: the shell objects keep no tie to the surface, and
    // frames are followed in Commit alone.
    static void GetXdgSurface(wl_client* client, wl_resource* base, uint32_t id, wl_resource*)
    {
        static const struct xdg_surface_interface implementation = {
            .destroy = destroy,
            .get_toplevel = GetToplevel,
            .get_popup = ignore,
            .set_window_geometry = ignore,
            .ack_configure = ignore,
        };
        wl_resource* surface
            = wl_resource_create(client, &xdg_surface_interface, wl_resource_get_version(base), id);
        wl_resource_set_implementation(surface, &implementation, nullptr, nullptr);
    }

    static void GetViewport(wl_client* client, wl_resource* viewporter, uint32_t id, wl_resource*)
    {
        static const struct wp_viewport_interface implementation = {
            .destroy = destroy,
            .set_source = ignore,
            .set_destination =
                [](wl_client*, wl_resource* viewport, int32_t width, int32_t height) {
                    // Recorded when requested, without waiting for a commit. There is one record
                    // for all viewports, so the latest request wins.
                    auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(viewport));
                    std::lock_guard<std::mutex> lock(self->fSizesLock);
                    self->fSizes.viewportWidth = width;
                    self->fSizes.viewportHeight = height;
                },
        };
        wl_resource* viewport = wl_resource_create(client, &wp_viewport_interface, 1, id);
        wl_resource_set_implementation(
            viewport, &implementation, wl_resource_get_user_data(viewporter), nullptr);
    }

    static void BindViewporter(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        static const struct wp_viewporter_interface implementation = {
            .destroy = destroy,
            .get_viewport = GetViewport,
        };
        wl_resource* resource = wl_resource_create(client, &wp_viewporter_interface, 1, id);
        wl_resource_set_implementation(resource, &implementation, data, nullptr);
    }

    static void GetFractionalScale(
        wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
    {
        static const struct wp_fractional_scale_v1_interface implementation
            = { .destroy = destroy };
        auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(manager));
        wl_resource* scale = wl_resource_create(client, &wp_fractional_scale_v1_interface, 1, id);
        wl_resource_set_implementation(scale, &implementation, nullptr, nullptr);
        wp_fractional_scale_v1_send_preferred_scale(scale, self->fOptions.preferredScale120);
    }

    static void BindFractionalScale(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        static const struct wp_fractional_scale_manager_v1_interface implementation = {
            .destroy = destroy,
            .get_fractional_scale = GetFractionalScale,
        };
        wl_resource* resource
            = wl_resource_create(client, &wp_fractional_scale_manager_v1_interface, 1, id);
        wl_resource_set_implementation(resource, &implementation, data, nullptr);
    }

    static void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
    {
        static const struct wl_seat_interface implementation = {
            .get_pointer = ignore,
            .get_keyboard = ignore,
            .get_touch = ignore,
            .release = destroy,
        };
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, version, id);
        wl_resource_set_implementation(seat, &implementation, nullptr, nullptr);
        wl_seat_send_capabilities(seat, 0);
    }

    static void GetIdleNotification(
        wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource*)
    {
        auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(notifier));
        static const struct ext_idle_notification_v1_interface implementation = {
            .destroy = destroy,
        };
        wl_resource* notification
            = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
        wl_resource_set_implementation(notification, &implementation, self,
            [](wl_resource* r) { wl_list_remove(wl_resource_get_link(r)); });
        wl_list_insert(self->fNotifications.prev, wl_resource_get_link(notification));
        {
            std::lock_guard<std::mutex> lock(self->fSizesLock);
            self->fIdleTimeouts.push_back(timeout);
        }
        if (self->fIdle.load())
            ext_idle_notification_v1_send_idled(notification);
    }

    static void BindIdleNotifier(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        static const struct ext_idle_notifier_v1_interface implementation = {
            .destroy = destroy,
            .get_idle_notification = GetIdleNotification,
        };
        wl_resource* notifier
            = wl_resource_create(client, &ext_idle_notifier_v1_interface, version, id);
        wl_resource_set_implementation(notifier, &implementation, data, nullptr);
    }

    static void SetPowerMode(wl_client*, wl_resource* power, uint32_t mode)
    {
        auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(power));
        {
            std::lock_guard<std::mutex> lock(self->fSizesLock);
            self->fPowerModes.push_back(mode);
        }
        zwlr_output_power_v1_send_mode(power, mode);
    }

    static void GetOutputPower(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
    {
        static const struct zwlr_output_power_v1_interface implementation = {
            .set_mode = SetPowerMode,
            .destroy = destroy,
        };
        wl_resource* power = wl_resource_create(client, &zwlr_output_power_v1_interface, 1, id);
        wl_resource_set_implementation(
            power, &implementation, wl_resource_get_user_data(manager), nullptr);
        zwlr_output_power_v1_send_mode(power, ZWLR_OUTPUT_POWER_V1_MODE_ON);
    }

    static void BindOutputPower(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        static const struct zwlr_output_power_manager_v1_interface implementation = {
            .get_output_power = GetOutputPower,
            .destroy = destroy,
        };
        wl_resource* manager
            = wl_resource_create(client, &zwlr_output_power_manager_v1_interface, version, id);
        wl_resource_set_implementation(manager, &implementation, data, nullptr);
    }

    static int IdleChanged(int fd, uint32_t, void* data)
    {
        auto* self = static_cast<FakeCompositor*>(data);
        uint64_t count;
        [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
        wl_resource* notification;
        wl_resource_for_each(notification, &self->fNotifications)
        {
            if (self->fIdle.load())
                ext_idle_notification_v1_send_idled(notification);
            else
                ext_idle_notification_v1_send_resumed(notification);
        }
        return 0;
    }

    static void BindWmBase(wl_client* client, void*, uint32_t version, uint32_t id)
    {
        static const struct xdg_wm_base_interface implementation = {
            .destroy = destroy,
            .create_positioner = ignore,
            .get_xdg_surface = GetXdgSurface,
            .pong = ignore,
        };
        wl_resource* base = wl_resource_create(client, &xdg_wm_base_interface, version, id);
        wl_resource_set_implementation(base, &implementation, nullptr, nullptr);
    }
};

FakeCompositor::FakeCompositor(const std::string& folder, Options options)
    : fOptions(std::move(options))
    , fSocket(folder + "/wayland-fake")
{
    fDisplay = wl_display_create();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, fSocket.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || listen(fd, 8) != 0 || wl_display_add_socket_fd(fDisplay, fd) != 0) {
        fError = "cannot listen on " + fSocket + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return;
    }
    wl_display_init_shm(fDisplay);
    wl_global_create(fDisplay, &wl_compositor_interface, 4, this, Handlers::BindCompositor);
    wl_global_create(fDisplay, &wl_output_interface, 3, this, Handlers::BindOutput);
    if (fOptions.shell)
        wl_global_create(fDisplay, &xdg_wm_base_interface, 1, this, Handlers::BindWmBase);
    if (fOptions.preferredScale120 != 0) {
        wl_global_create(fDisplay, &wp_viewporter_interface, 1, this, Handlers::BindViewporter);
        wl_global_create(fDisplay, &wp_fractional_scale_manager_v1_interface, 1, this,
            Handlers::BindFractionalScale);
    }
    wl_list_init(&fNotifications);
    if (fOptions.idleNotifier) {
        wl_global_create(fDisplay, &wl_seat_interface, 5, this, Handlers::BindSeat);
        wl_global_create(
            fDisplay, &ext_idle_notifier_v1_interface, 1, this, Handlers::BindIdleNotifier);
        wl_global_create(
            fDisplay, &zwlr_output_power_manager_v1_interface, 1, this, Handlers::BindOutputPower);
        fIdleFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        fIdleSource = wl_event_loop_add_fd(wl_display_get_event_loop(fDisplay), fIdleFd,
            WL_EVENT_READABLE, Handlers::IdleChanged, this);
    }
    fStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    fStopSource = wl_event_loop_add_fd(
        wl_display_get_event_loop(fDisplay), fStopFd, WL_EVENT_READABLE,
        [](int, uint32_t, void* data) {
            wl_display_terminate(static_cast<wl_display*>(data));
            return 0;
        },
        fDisplay);
    fThread = std::thread([this] { wl_display_run(fDisplay); });
}

FakeCompositor::~FakeCompositor()
{
    if (fThread.joinable()) {
        const uint64_t one = 1;
        // An eventfd takes a write whenever its count is below the maximum.
        [[maybe_unused]] ssize_t written = write(fStopFd, &one, sizeof(one));
        fThread.join();
    }
    if (fStopSource)
        wl_event_source_remove(fStopSource);
    if (fIdleSource)
        wl_event_source_remove(fIdleSource);
    if (fDisplay) {
        wl_display_destroy_clients(fDisplay);
        wl_display_destroy(fDisplay);
    }
    if (fStopFd >= 0)
        close(fStopFd);
    if (fIdleFd >= 0)
        close(fIdleFd);
    unlink(fSocket.c_str());
}

// Returns a copy taken under the lock, callable while the display thread runs. Buffer and viewport
// sizes come from separate requests, so they are sure to match only once the client is done.
FakeCompositor::Sizes FakeCompositor::LastSizes()
{
    std::lock_guard<std::mutex> lock(fSizesLock);
    return fSizes;
}

void FakeCompositor::SetIdle(bool idle)
{
    fIdle = idle;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(fIdleFd, &one, sizeof(one));
}

std::vector<uint32_t> FakeCompositor::IdleTimeouts()
{
    std::lock_guard<std::mutex> lock(fSizesLock);
    return fIdleTimeouts;
}

std::vector<uint32_t> FakeCompositor::PowerModes()
{
    std::lock_guard<std::mutex> lock(fSizesLock);
    return fPowerModes;
}

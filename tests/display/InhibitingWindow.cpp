#include "InhibitingWindow.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

constexpr int kSide = 64;

} // namespace

struct InhibitingWindow::Handlers {
    static void Global(
        void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<InhibitingWindow*>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0)
            self->fCompositor = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, 4));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0)
            self->fShm
                = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
            self->fWmBase = static_cast<xdg_wm_base*>(
                wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
            self->fManager = static_cast<zwp_idle_inhibit_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) { }
    static void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
    static void Configure(void* data, xdg_surface* surface, uint32_t serial)
    {
        auto* self = static_cast<InhibitingWindow*>(data);
        xdg_surface_ack_configure(surface, serial);
        wl_surface_attach(self->fSurface, self->fBuffer, 0, 0);
        wl_surface_damage(self->fSurface, 0, 0, kSide, kSide);
        wl_surface_commit(self->fSurface);
        self->fConfigured = true;
    }
    static void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) { }
    static void ToplevelClose(void*, xdg_toplevel*) { }
};

InhibitingWindow::InhibitingWindow(const std::string& socket)
{
    fDisplay = wl_display_connect(socket.c_str());
    if (!fDisplay) {
        fError = "cannot connect to " + socket;
        return;
    }
    static const wl_registry_listener registryListener
        = { Handlers::Global, Handlers::GlobalRemove };
    fRegistry = wl_display_get_registry(fDisplay);
    wl_registry_add_listener(fRegistry, &registryListener, this);
    wl_display_roundtrip(fDisplay);
    if (!fCompositor || !fShm || !fWmBase || !fManager) {
        fError = "the compositor lacks a shell, shared memory or idle inhibitors";
        return;
    }
    static const xdg_wm_base_listener baseListener = { Handlers::Ping };
    xdg_wm_base_add_listener(fWmBase, &baseListener, this);

    const int fd = memfd_create("inhibiting-window", MFD_CLOEXEC);
    const size_t size = kSide * kSide * 4;
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
        fError = "no shared memory for the window";
        return;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels != MAP_FAILED) {
        std::memset(pixels, 0x80, size);
        munmap(pixels, size);
    }
    wl_shm_pool* pool = wl_shm_create_pool(fShm, fd, int32_t(size));
    fBuffer = wl_shm_pool_create_buffer(pool, 0, kSide, kSide, kSide * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);

    fSurface = wl_compositor_create_surface(fCompositor);
    fXdgSurface = xdg_wm_base_get_xdg_surface(fWmBase, fSurface);
    static const xdg_surface_listener surfaceListener = { Handlers::Configure };
    xdg_surface_add_listener(fXdgSurface, &surfaceListener, this);
    fToplevel = xdg_surface_get_toplevel(fXdgSurface);
    static const xdg_toplevel_listener toplevelListener = {
        .configure = Handlers::ToplevelConfigure,
        .close = Handlers::ToplevelClose,
        .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
        .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
    };
    xdg_toplevel_add_listener(fToplevel, &toplevelListener, this);
    xdg_toplevel_set_app_id(fToplevel, "inhibiting-window");
    fInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(fManager, fSurface);
    wl_surface_commit(fSurface);
    while (!fConfigured) {
        if (wl_display_dispatch(fDisplay) < 0) {
            fError = "the compositor closed the connection";
            return;
        }
    }
    if (wl_display_roundtrip(fDisplay) < 0)
        fError = "the compositor closed the connection";
}

InhibitingWindow::~InhibitingWindow()
{
    if (fInhibitor)
        zwp_idle_inhibitor_v1_destroy(fInhibitor);
    if (fToplevel)
        xdg_toplevel_destroy(fToplevel);
    if (fXdgSurface)
        xdg_surface_destroy(fXdgSurface);
    if (fSurface)
        wl_surface_destroy(fSurface);
    if (fBuffer)
        wl_buffer_destroy(fBuffer);
    if (fManager)
        zwp_idle_inhibit_manager_v1_destroy(fManager);
    if (fWmBase)
        xdg_wm_base_destroy(fWmBase);
    if (fShm)
        wl_shm_destroy(fShm);
    if (fCompositor)
        wl_compositor_destroy(fCompositor);
    if (fRegistry)
        wl_registry_destroy(fRegistry);
    if (fDisplay) {
        wl_display_roundtrip(fDisplay);
        wl_display_disconnect(fDisplay);
    }
}

bool InhibitingWindow::Dispatch()
{
    return fDisplay && wl_display_roundtrip(fDisplay) >= 0;
}

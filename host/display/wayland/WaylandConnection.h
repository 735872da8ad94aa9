// The connection to a Wayland compositor and the globals saverhost uses from it: the compositor,
// shared memory, the first seat, every output, and the shells and helpers where offered (layer
// shell, xdg-shell and its decorations, xdg-output, fractional scale with the viewporter).
//
// Contract:
// - One thread uses it (the host's main thread); nothing here starts threads.
// - Every wait is bounded: Sync and Dispatch take a timeout, so a compositor that stops answering
//   cannot hang the caller.
// - Once the connection has failed it stays failed: Failure() says how (lost, or a protocol error
//   with the compositor's own message) and every later call does nothing.
#pragma once

#include "display/wayland/WaylandOutput.h"
#include "display/wayland/WaylandSeat.h"
#include "support/Types.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_decoration_manager_v1;
struct zxdg_output_manager_v1;

struct WaylandGlobals {
    wl_compositor* compositor = nullptr;
    uint32 compositorVersion = 0;
    wl_shm* shm = nullptr;
    // The compositor takes XBGR8888 buffers, whose bytes are in rgb_color's order (red first):
    // frames are copied as they are, not converted. XRGB8888 is there always.
    bool shmTakesXbgr = false;
    zwlr_layer_shell_v1* layerShell = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    wp_viewporter* viewporter = nullptr;
};

enum class WaylandFailure {
    none,
    // The compositor went away or closed the connection.
    lost,
    // The compositor found a fault in what saverhost sent, and said what (Message()).
    protocol,
};

class WaylandConnection {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout { 5000 };

    // Connects to the compositor WAYLAND_DISPLAY names and learns its globals and outputs; null
    // with `error` set ("cannot connect to Wayland display wayland-1") when it cannot.
    static std::unique_ptr<WaylandConnection> Connect(std::string* error);
    // The display's name as the user gave it ("wayland-0" when WAYLAND_DISPLAY is not set).
    static std::string DisplayName();

    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* Display() const { return fDisplay; }
    const WaylandGlobals& Globals() const { return fGlobals; }
    // Null when the compositor offers no seat.
    WaylandSeat* Seat() const { return fSeat.get(); }
    // In the order the compositor announced them; removed ones are gone from the list.
    const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const { return fOutputs; }
    // The output with this registry name; null when there is none (any more).
    WaylandOutput* FindOutput(uint32 globalName) const;
    WaylandOutput* FindOutput(const wl_output* output) const;
    // How many outputs have been announced since the connection opened (removed ones included).
    uint64 OutputsAnnounced() const { return fOutputsAnnounced; }

    // Sends what is queued and waits (up to `timeout`) until the compositor has answered all of
    // it; false when it did not, or the connection failed.
    bool Sync(std::chrono::milliseconds timeout = kAnswerTimeout);
    // Sends what is queued, waits up to `timeoutMs` for events (0: only those already there) and
    // handles them; false when the connection failed.
    bool Dispatch(int timeoutMs);
    void Flush();

    WaylandFailure Failure() const { return fFailure; }
    // One line: what the compositor said of the protocol error, or that the connection was lost.
    const std::string& Message() const { return fMessage; }

private:
    explicit WaylandConnection(wl_display* display);

    static void HandleGlobal(
        void* data, wl_registry*, uint32 name, const char* interface, uint32 version);
    static void HandleGlobalRemove(void* data, wl_registry*, uint32 name);
    void AddOutput(uint32 name, uint32 version);
    // Notes how the connection failed; returns false, for the callers' convenience.
    bool NoteFailure();

    wl_display* fDisplay;
    wl_registry* fRegistry = nullptr;
    WaylandGlobals fGlobals;
    std::unique_ptr<WaylandSeat> fSeat;
    std::vector<std::unique_ptr<WaylandOutput>> fOutputs;
    uint64 fOutputsAnnounced = 0;
    WaylandFailure fFailure = WaylandFailure::none;
    std::string fMessage;
};

// A wl_surface that shows a picture the way a screen saver can afford to: in shared-memory
// buffers taken in turn (ShmBufferPool), copying into a buffer only what differs from the screen,
// telling the compositor only what changed (damage_buffer), and sending the next frame only when
// the compositor has asked for one (frame callbacks), so that a surface nobody can see gets
// nothing. Scaled for HiDPI outputs by a whole buffer scale, or where the compositor offers
// fractional scaling, by a viewport over a buffer of the exact size.
#pragma once

#include "display/Frame.h"
#include "display/FramePiece.h"
#include "display/wayland/ShmBufferPool.h"
#include "interface/Framebuffer.h"

#include <optional>
#include <string>
#include <vector>

class WaylandConnection;
struct wl_callback;
struct wl_output;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;

class WaylandSurface {
public:
    enum class ShowResult {
        // Committed.
        shown,
        // Every buffer is still the compositor's: nothing sent, try again.
        busy,
        // No buffer could be made.
        failed,
    };

    explicit WaylandSurface(WaylandConnection& connection);
    ~WaylandSurface();
    WaylandSurface(const WaylandSurface&) = delete;
    WaylandSurface& operator=(const WaylandSurface&) = delete;

    wl_surface* Proxy() const { return fSurface; }

    // The compositor wants a frame: none has been sent, or the last one's frame callback came.
    bool ReadyForFrame() const { return fFrameCallback == nullptr; }

    // Device pixels per logical pixel, for the commits from now on: a whole buffer scale, or
    // (fractional) a viewport that shows the buffer at `logicalWidth` x `logicalHeight`.
    void SetBufferScale(int32 scale);
    void SetViewport(int32 logicalWidth, int32 logicalHeight);
    // The scale the compositor prefers for this surface, in 120ths, where it offers fractional
    // scaling and has said so.
    std::optional<uint32> PreferredScale120() const { return fPreferred120; }
    // The outputs the surface is on, as the compositor last said.
    const std::vector<wl_output*>& Outputs() const { return fOutputs; }

    // Copies the frame's pieces of its picture into a free buffer, together with whatever that
    // buffer lacks of what the screen shows (from the picture), then what is drawn over it (the
    // frame-rate read-out), and commits it with only the pieces as damage and a frame callback.
    // `error` says why on failed.
    ShowResult Show(const Frame& frame, std::string* error);
    // Commits with no buffer: the role asks for its first configure so.
    void CommitEmpty();
    // Pixels copied into buffers so far (what was stale in a buffer included).
    uint64 PixelsCopied() const { return fPixelsCopied; }
    // Buffers in use, for tests.
    size_t BufferCount() const { return fPool.Count(); }

private:
    static void HandleEnter(void* data, wl_surface*, wl_output* output);
    static void HandleLeave(void* data, wl_surface*, wl_output* output);
    static void HandleFrameDone(void* data, wl_callback* callback, uint32 time);
    static void HandlePreferredScale(void* data, wp_fractional_scale_v1*, uint32 scale);
    // Rectangles that lie side by side, or one inside the other, become one.
    static void MergeNeighbours(std::vector<PixelRect>* rects);
    void Damage(const PixelRect& rect);

    WaylandConnection& fConnection;
    wl_surface* fSurface;
    ShmBufferPool fPool;
    wl_callback* fFrameCallback = nullptr;
    wp_viewport* fViewport = nullptr;
    wp_fractional_scale_v1* fFractional = nullptr;
    std::optional<uint32> fPreferred120;
    std::vector<wl_output*> fOutputs;
    int32 fScale = 1;
    // Sent with the next commit.
    std::optional<int32> fNewScale;
    std::optional<std::pair<int32, int32>> fNewViewport;
    uint64 fPixelsCopied = 0;
    std::vector<PixelRect> fDamage;
    std::vector<PixelRect> fOrder;
    // What was last drawn over the picture (the read-out), for every buffer to show.
    struct Over {
        PixelRect rect;
        std::vector<rgb_color> pixels;
    };
    std::vector<Over> fOver;
};

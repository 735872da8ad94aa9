// One wl_shm buffer: width x height pixels in a sealed memfd of its own, shared with the
// compositor: XBGR8888 where the compositor takes it (rgb_color's own byte order, copied as it
// is), else XRGB8888 (red and blue swapped on the way). The compositor holds it from the commit
// that shows it until it sends release; in between it must not be written. It remembers what
// changed on screen since it was last drawn (its stale rectangles), so that a buffer taken up again
// is brought up to date by copying only those.
#pragma once

#include "interface/Framebuffer.h"
#include "support/Types.h"

#include <memory>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_shm;

class ShmBuffer {
public:
    // More stale rectangles than this are merged into their union.
    static constexpr size_t kMostStaleRects = 16;

    // Null with `error` set when the memory or the buffer cannot be had.
    static std::unique_ptr<ShmBuffer> Create(
        wl_shm* shm, int32 width, int32 height, bool xbgr, std::string* error);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Proxy() const { return fBuffer; }
    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }
    PixelRect Rect() const { return PixelRect { 0, 0, fWidth, fHeight }; }

    // The compositor holds it: from Committed() until its release.
    bool Busy() const { return fBusy; }
    void Committed() { fBusy = true; }

    // Converts `rect` (clipped to the buffer) of a picture into the buffer; `first` is the
    // picture's pixel at (rect.x0, rect.y0) and `pitch` its row length in pixels.
    void Put(const PixelRect& rect, const rgb_color* first, int32 pitch);
    // The same from a framebuffer, at the same place.
    void Put(const Framebuffer& picture, const PixelRect& rect);

    // What the screen shows differently from this buffer's pixels.
    const std::vector<PixelRect>& Stale() const { return fStale; }
    void AddStale(const PixelRect& rect);
    void ClearStale() { fStale.clear(); }

    // The pixel at (x, y), as the compositor will read it; for tests.
    rgb_color PixelAt(int32 x, int32 y) const;

private:
    ShmBuffer(int32 width, int32 height, bool xbgr);
    static void HandleRelease(void* data, wl_buffer*);

    int32 fWidth;
    int32 fHeight;
    bool fXbgr;
    uint32* fPixels = nullptr;
    size_t fBytes = 0;
    wl_buffer* fBuffer = nullptr;
    bool fBusy = false;
    std::vector<PixelRect> fStale;
};

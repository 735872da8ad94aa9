// The buffers a surface takes turns with: a free one is drawn while the compositor still shows
// another, so drawing never waits for the compositor and never writes a buffer it is reading.
// Buffers are made as needed, at most kMostBuffers at a time (two in the steady state: the
// compositor releases the one before as soon as it has the next), and reused after release.
#pragma once

#include "display/wayland/ShmBuffer.h"

#include <memory>
#include <string>
#include <vector>

struct wl_shm;

class ShmBufferPool {
public:
    static constexpr size_t kMostBuffers = 3;

    ShmBufferPool(wl_shm* shm, bool xbgr);

    // A buffer of that size that the compositor does not hold; buffers of another size are
    // dropped. Null when all of them are held (`error` stays empty: try again after a release)
    // or when a new one cannot be made (`error` says why).
    ShmBuffer* Acquire(int32 width, int32 height, std::string* error);
    // `used` was drawn and committed with `changed` differing from what the screen showed:
    // every other buffer lacks those.
    void Committed(ShmBuffer* used, const std::vector<PixelRect>& changed);

    size_t Count() const { return fBuffers.size(); }
    void Clear() { fBuffers.clear(); }

private:
    wl_shm* fShm;
    bool fXbgr;
    std::vector<std::unique_ptr<ShmBuffer>> fBuffers;
};

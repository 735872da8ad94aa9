/*
 * Hands out drawing buffers and tracks what each one lacks: Acquire returns an idle buffer of the
 * wanted size, and Committed marks it busy and adds the frame's changes to the stale lists of the
 * others.
 */
#include "display/wayland/ShmBufferPool.h"

ShmBufferPool::ShmBufferPool(wl_shm* shm, bool xbgr)
    : fShm(shm)
    , fXbgr(xbgr)
{ }

ShmBuffer* ShmBufferPool::Acquire(int32 width, int32 height, std::string* error)
{
    // Runs first, so that buffers of the old size, busy ones included, do not count towards
    // kMostBuffers; pointers to them end here.
    std::erase_if(fBuffers, [&](const std::unique_ptr<ShmBuffer>& b) {
        return b->Width() != width || b->Height() != height;
    });
    for (const std::unique_ptr<ShmBuffer>& buffer : fBuffers) {
        if (!buffer->Busy())
            return buffer.get();
    }
    if (fBuffers.size() >= kMostBuffers)
        return nullptr;
    std::unique_ptr<ShmBuffer> buffer = ShmBuffer::Create(fShm, width, height, fXbgr, error);
    if (!buffer)
        return nullptr;
    fBuffers.push_back(std::move(buffer));
    return fBuffers.back().get();
}

void ShmBufferPool::Committed(ShmBuffer* used, const std::vector<PixelRect>& changed)
{
    used->Committed();
    used->ClearStale();
    for (const std::unique_ptr<ShmBuffer>& buffer : fBuffers) {
        if (buffer.get() == used)
            continue;
        for (const PixelRect& rect : changed)
            buffer->AddStale(rect);
    }
}

#include "display/wayland/ShmBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

static_assert(sizeof(rgb_color) == 4, "XBGR8888 pixels are copied as rgb_color");

namespace {

// A file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd)
        : fFd(fd)
    { }
    ~UniqueFd()
    {
        if (fFd >= 0)
            close(fFd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fFd; }

private:
    int fFd;
};

std::string failed(const char* what)
{
    return std::string("cannot make a shared-memory buffer: ") + what + ": " + std::strerror(errno);
}

} // namespace

ShmBuffer::ShmBuffer(int32 width, int32 height, bool xbgr)
    : fWidth(width)
    , fHeight(height)
    , fXbgr(xbgr)
{ }

std::unique_ptr<ShmBuffer> ShmBuffer::Create(
    wl_shm* shm, int32 width, int32 height, bool xbgr, std::string* error)
{
    if (width <= 0 || height <= 0 || int64(width) * int64(height) > int64(INT32_MAX) / 4) {
        *error = "cannot make a shared-memory buffer of " + std::to_string(width) + "x"
            + std::to_string(height) + " pixels";
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> buffer(new ShmBuffer(width, height, xbgr));
    const int32 stride = width * 4;
    buffer->fBytes = size_t(stride) * size_t(height);

    UniqueFd fd(memfd_create("saverhost-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd.Get() < 0) {
        *error = failed("memfd_create");
        return nullptr;
    }
    if (ftruncate(fd.Get(), off_t(buffer->fBytes)) != 0) {
        *error = failed("ftruncate");
        return nullptr;
    }
    // The compositor maps it too: sealed against shrinking, it can never fault on it.
    fcntl(fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* memory = mmap(nullptr, buffer->fBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (memory == MAP_FAILED) {
        *error = failed("mmap");
        return nullptr;
    }
    buffer->fPixels = static_cast<uint32*>(memory);

    wl_shm_pool* pool = wl_shm_create_pool(shm, fd.Get(), int32(buffer->fBytes));
    buffer->fBuffer = wl_shm_pool_create_buffer(
        pool, 0, width, height, stride, xbgr ? WL_SHM_FORMAT_XBGR8888 : WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory; the pool itself is not needed again.
    wl_shm_pool_destroy(pool);
    static const wl_buffer_listener listener = { .release = HandleRelease };
    wl_buffer_add_listener(buffer->fBuffer, &listener, buffer.get());
    // Nothing of the screen is in it yet.
    buffer->fStale.assign(1, buffer->Rect());
    return buffer;
}

ShmBuffer::~ShmBuffer()
{
    // The compositor keeps its own mapping of a buffer it still shows; ours can go.
    if (fBuffer)
        wl_buffer_destroy(fBuffer);
    if (fPixels)
        munmap(fPixels, fBytes);
}

void ShmBuffer::HandleRelease(void* data, wl_buffer*)
{
    static_cast<ShmBuffer*>(data)->fBusy = false;
}

void ShmBuffer::Put(const PixelRect& rect, const rgb_color* first, int32 pitch)
{
    const PixelRect r = rect & Rect();
    if (r.IsEmpty())
        return;
    // `first` is the picture's pixel at rect's corner, which clipping may have moved.
    first += size_t(r.y0 - rect.y0) * size_t(pitch) + size_t(r.x0 - rect.x0);
    const int32 width = r.Width();
    for (int32 y = r.y0; y < r.y1; y++, first += pitch) {
        uint32* out = fPixels + size_t(y) * size_t(fWidth) + size_t(r.x0);
        // The add-on's alpha means nothing on screen: both formats ignore that byte.
        if (fXbgr) {
            std::memcpy(out, first, size_t(width) * sizeof(rgb_color));
            continue;
        }
        // XRGB8888 is a native 32-bit word 0xXXRRGGBB.
        for (int32 x = 0; x < width; x++) {
            const rgb_color c = first[x];
            out[x] = uint32(c.red) << 16 | uint32(c.green) << 8 | uint32(c.blue);
        }
    }
}

rgb_color ShmBuffer::PixelAt(int32 x, int32 y) const
{
    const uint32 word = fPixels[size_t(y) * size_t(fWidth) + size_t(x)];
    if (fXbgr) {
        rgb_color c;
        std::memcpy(&c, &word, sizeof(c));
        c.alpha = 255;
        return c;
    }
    return rgb_color { uint8(word >> 16), uint8(word >> 8), uint8(word), 255 };
}

void ShmBuffer::Put(const Framebuffer& picture, const PixelRect& rect)
{
    const PixelRect r = rect & picture.Rect();
    if (!r.IsEmpty())
        Put(r, picture.Row(r.y0) + r.x0, picture.Width());
}

void ShmBuffer::AddStale(const PixelRect& rect)
{
    const PixelRect r = rect & Rect();
    if (r.IsEmpty())
        return;
    for (const PixelRect& old : fStale) {
        if ((old & r) == r)
            return;
    }
    fStale.push_back(r);
    if (fStale.size() > kMostStaleRects) {
        PixelRect all;
        for (const PixelRect& s : fStale)
            all = all | s;
        fStale.assign(1, all);
    }
}

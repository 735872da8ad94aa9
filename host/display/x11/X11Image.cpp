#include "display/x11/X11Image.h"

#include "display/x11/X11Connection.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

namespace {

// The lowest set bit of an 8-bit colour mask; false for any other mask.
bool shift_of(uint32 mask, uint8* shift)
{
    if (mask == 0)
        return false;
    const int low = std::countr_zero(mask);
    if ((mask >> low) != 0xff)
        return false;
    *shift = uint8(low);
    return true;
}

// Only a local connection can hand the server a file descriptor.
bool local_connection(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0
        && address.ss_family == AF_UNIX;
}

} // namespace

X11Image::X11Image(X11Connection& connection, xcb_drawable_t drawable, int32 width, int32 height)
    : fConnection(connection)
    , fDrawable(drawable)
    , fWidth(width)
    , fHeight(height)
{ }

std::unique_ptr<X11Image> X11Image::Create(X11Connection& connection, xcb_drawable_t drawable,
    uint8 depth, const xcb_visualtype_t& visual, int32 width, int32 height, std::string* error)
{
    int bitsPerPixel = 0;
    const xcb_setup_t* setup = xcb_get_setup(connection.Get());
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            bitsPerPixel = it.data->bits_per_pixel;
    }
    std::unique_ptr<X11Image> image(new X11Image(connection, drawable, width, height));
    if (width <= 0 || height <= 0 || bitsPerPixel != 32
        || (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR
            && visual._class != XCB_VISUAL_CLASS_DIRECT_COLOR)
        || !shift_of(visual.red_mask, &image->fRedShift)
        || !shift_of(visual.green_mask, &image->fGreenShift)
        || !shift_of(visual.blue_mask, &image->fBlueShift)) {
        *error = "the window's visual (depth " + std::to_string(depth) + ", "
            + std::to_string(bitsPerPixel) + " bits a pixel) is not one of 8 bits a colour";
        return nullptr;
    }
    image->fDepth = depth;
    image->fSwapBytes = (setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST)
        != (std::endian::native == std::endian::big);
    image->fBytes = size_t(width) * size_t(height) * 4;
    xcb_connection_t* c = connection.Get();
    image->fGc = xcb_generate_id(c);
    xcb_create_gc(c, image->fGc, drawable, 0, nullptr);
    if (!image->ShareMemory()) {
        image->fOwnPixels.assign(size_t(width) * size_t(height), 0);
        image->fPixels = image->fOwnPixels.data();
    }
    return image;
}

bool X11Image::ShareMemory()
{
    xcb_connection_t* c = fConnection.Get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present || !local_connection(fConnection.Fd()))
        return false;
    xcb_shm_query_version_reply_t* version
        = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    // Segments handed over as file descriptors came with 1.2.
    const bool fds = version
        && (version->major_version > 1
            || (version->major_version == 1 && version->minor_version >= 2));
    std::free(version);
    if (!fds)
        return false;
    const int fd = memfd_create("saverhost-frame", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, off_t(fBytes)) == 0)
        memory = mmap(nullptr, fBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // xcb closes the descriptor once it is sent.
    if (fConnection.Check(xcb_shm_attach_fd_checked(c, segment, fd, 1)) != 0) {
        munmap(memory, fBytes);
        return false;
    }
    fPixels = static_cast<uint32*>(memory);
    fSegment = segment;
    fCompletionEvent = uint8(extension->first_event + XCB_SHM_COMPLETION);
    return true;
}

X11Image::~X11Image()
{
    if (!fAbandoned && !fConnection.Lost()) {
        xcb_connection_t* c = fConnection.Get();
        if (fSegment)
            xcb_shm_detach(c, fSegment);
        xcb_free_gc(c, fGc);
    }
    if (fSegment)
        munmap(fPixels, fBytes);
}

bool X11Image::TakeCompletion(const xcb_generic_event_t& event)
{
    if (!fSegment || (event.response_type & 0x7f) != fCompletionEvent)
        return false;
    const auto& done = reinterpret_cast<const xcb_shm_completion_event_t&>(event);
    if (done.shmseg != fSegment)
        return false;
    fBusy = false;
    return true;
}

void X11Image::Copy(const Frame& frame)
{
    const PixelRect bounds { 0, 0, fWidth, fHeight };
    fCopied.clear();
    // The read-out last, over the picture.
    for (const std::vector<FramePiece>* pieces : { &frame.changed, &frame.overlay }) {
        for (const FramePiece& piece : *pieces) {
            const PixelRect rect = piece.rect & bounds;
            if (rect.IsEmpty())
                continue;
            Convert(piece, rect);
            fCopied.push_back(rect);
        }
    }
}

void X11Image::Send()
{
    for (size_t i = 0; i < fCopied.size(); i++)
        Put(fCopied[i], i + 1 == fCopied.size());
    fCopied.clear();
    fConnection.Flush();
}

void X11Image::Convert(const FramePiece& piece, const PixelRect& rect)
{
    const rgb_color* row = piece.pixels + size_t(rect.y0 - piece.rect.y0) * size_t(piece.pitch)
        + size_t(rect.x0 - piece.rect.x0);
    const int32 width = rect.Width();
    // A changed strip is narrow and tall, and its pixels were just written by the drawing thread
    // on another core: each row is a cache line or two to fetch from there, and another in the
    // image. Asking for a row some way ahead lets those fetches overlap instead of coming one at a
    // time; it takes about half off this copy, which the window's lock is held for.
    constexpr int32 kAhead = 8;
    for (int32 y = rect.y0; y < rect.y1; y++, row += piece.pitch) {
        if (y + kAhead < rect.y1) {
            const rgb_color* ahead = row + size_t(kAhead) * size_t(piece.pitch);
            __builtin_prefetch(ahead, 0);
            __builtin_prefetch(ahead + width - 1, 0);
            __builtin_prefetch(fPixels + size_t(y + kAhead) * size_t(fWidth) + size_t(rect.x0), 1);
        }
        uint32* out = fPixels + size_t(y) * size_t(fWidth) + size_t(rect.x0);
        // The add-on's alpha means nothing on screen.
        for (int32 x = 0; x < width; x++) {
            const rgb_color c = row[x];
            const uint32 word = uint32(c.red) << fRedShift | uint32(c.green) << fGreenShift
                | uint32(c.blue) << fBlueShift;
            out[x] = fSwapBytes ? __builtin_bswap32(word) : word;
        }
    }
}

void X11Image::Put(const PixelRect& rect, bool last)
{
    xcb_connection_t* c = fConnection.Get();
    if (fSegment) {
        // Only the last put of a frame asks for its completion: the server reads them in order.
        xcb_shm_put_image(c, fDrawable, fGc, uint16(fWidth), uint16(fHeight), uint16(rect.x0),
            uint16(rect.y0), uint16(rect.Width()), uint16(rect.Height()), int16(rect.x0),
            int16(rect.y0), fDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, fSegment, 0);
        fBusy = fBusy || last;
        return;
    }
    // As many rows a request as the server takes (its largest request, less PutImage's header).
    const size_t rowBytes = size_t(rect.Width()) * 4;
    const size_t largest = size_t(xcb_get_maximum_request_length(c)) * 4 - 32;
    const int32 rowsEach = int32(std::max<size_t>(1, largest / rowBytes));
    std::vector<uint32> band;
    for (int32 y = rect.y0; y < rect.y1; y += rowsEach) {
        const int32 rows = std::min(rowsEach, rect.y1 - y);
        band.resize(size_t(rows) * size_t(rect.Width()));
        for (int32 r = 0; r < rows; r++) {
            std::memcpy(band.data() + size_t(r) * size_t(rect.Width()),
                fPixels + size_t(y + r) * size_t(fWidth) + size_t(rect.x0), rowBytes);
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, fDrawable, fGc, uint16(rect.Width()),
            uint16(rows), int16(rect.x0), int16(y), 0, fDepth, uint32(band.size() * 4),
            reinterpret_cast<const uint8*>(band.data()));
    }
}

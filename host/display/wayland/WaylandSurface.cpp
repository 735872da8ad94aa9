#include "display/wayland/WaylandSurface.h"

#include "display/wayland/WaylandConnection.h"
#include "viewporter-client-protocol.h"
#if SAVERHOST_HAVE_FRACTIONAL_SCALE
#include "fractional-scale-v1-client-protocol.h"
#endif

#include <algorithm>
#include <functional>
#include <wayland-client.h>

namespace {

// wl_surface.damage_buffer, in buffer pixels, is version 4 on; set_buffer_scale version 3 on.
constexpr uint32 kDamageBufferVersion = 4;
constexpr uint32 kBufferScaleVersion = 3;

int64 area(const PixelRect& r)
{
    return r.IsEmpty() ? 0 : int64(r.Width()) * r.Height();
}

} // namespace

void WaylandSurface::MergeNeighbours(std::vector<PixelRect>* rects)
{
    // Two rectangles become their union when it is hardly larger than both (neighbours, or one
    // inside the other); until no two do.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects->size() && !merged; i++) {
            for (size_t j = i + 1; j < rects->size() && !merged; j++) {
                const PixelRect& a = (*rects)[i];
                const PixelRect& b = (*rects)[j];
                const PixelRect both = a | b;
                if (area(both) * 4 <= (area(a) + area(b)) * 5) {
                    (*rects)[i] = both;
                    rects->erase(rects->begin() + std::ptrdiff_t(j));
                    merged = true;
                }
            }
        }
    }
}

WaylandSurface::WaylandSurface(WaylandConnection& connection)
    : fConnection(connection)
    , fSurface(wl_compositor_create_surface(connection.Globals().compositor))
    , fPool(connection.Globals().shm, connection.Globals().shmTakesXbgr)
{
    static const wl_surface_listener listener = {
        .enter = HandleEnter,
        .leave = HandleLeave,
    };
    wl_surface_add_listener(fSurface, &listener, this);
#if SAVERHOST_HAVE_FRACTIONAL_SCALE
    const WaylandGlobals& globals = connection.Globals();
    if (globals.fractionalScale && globals.viewporter) {
        fFractional = wp_fractional_scale_manager_v1_get_fractional_scale(
            globals.fractionalScale, fSurface);
        static const wp_fractional_scale_v1_listener scaleListener = {
            .preferred_scale = HandlePreferredScale,
        };
        wp_fractional_scale_v1_add_listener(fFractional, &scaleListener, this);
    }
#endif
}

WaylandSurface::~WaylandSurface()
{
    if (fFrameCallback)
        wl_callback_destroy(fFrameCallback);
    if (fViewport)
        wp_viewport_destroy(fViewport);
#if SAVERHOST_HAVE_FRACTIONAL_SCALE
    if (fFractional)
        wp_fractional_scale_v1_destroy(fFractional);
#endif
    fPool.Clear();
    wl_surface_destroy(fSurface);
}

void WaylandSurface::HandleEnter(void* data, wl_surface*, wl_output* output)
{
    auto* self = static_cast<WaylandSurface*>(data);
    if (std::find(self->fOutputs.begin(), self->fOutputs.end(), output) == self->fOutputs.end())
        self->fOutputs.push_back(output);
}

void WaylandSurface::HandleLeave(void* data, wl_surface*, wl_output* output)
{
    std::erase(static_cast<WaylandSurface*>(data)->fOutputs, output);
}

void WaylandSurface::HandleFrameDone(void* data, wl_callback* callback, uint32)
{
    auto* self = static_cast<WaylandSurface*>(data);
    wl_callback_destroy(callback);
    self->fFrameCallback = nullptr;
}

void WaylandSurface::HandlePreferredScale(void* data, wp_fractional_scale_v1*, uint32 scale)
{
    // In 120ths; from a quarter to eight, as the integer scales go.
    if (scale >= 30 && scale <= 8 * 120)
        static_cast<WaylandSurface*>(data)->fPreferred120 = scale;
}

void WaylandSurface::SetBufferScale(int32 scale)
{
    if (scale >= 1 && scale != fScale)
        fNewScale = scale;
}

void WaylandSurface::SetViewport(int32 logicalWidth, int32 logicalHeight)
{
    const WaylandGlobals& globals = fConnection.Globals();
    if (!globals.viewporter || logicalWidth <= 0 || logicalHeight <= 0)
        return;
    if (!fViewport)
        fViewport = wp_viewporter_get_viewport(globals.viewporter, fSurface);
    fNewViewport = std::make_pair(logicalWidth, logicalHeight);
    SetBufferScale(1);
}

void WaylandSurface::CommitEmpty()
{
    wl_surface_commit(fSurface);
    fConnection.Flush();
}

void WaylandSurface::Damage(const PixelRect& rect)
{
    if (rect.IsEmpty())
        return;
    if (fConnection.Globals().compositorVersion >= kDamageBufferVersion) {
        wl_surface_damage_buffer(fSurface, rect.x0, rect.y0, rect.Width(), rect.Height());
        return;
    }
    // Surface coordinates: rounded outwards to whole logical pixels (the whole surface when a
    // viewport scales it).
    if (fViewport) {
        wl_surface_damage(fSurface, 0, 0, INT32_MAX, INT32_MAX);
        return;
    }
    const int32 x0 = rect.x0 / fScale, y0 = rect.y0 / fScale;
    const int32 x1 = (rect.x1 + fScale - 1) / fScale, y1 = (rect.y1 + fScale - 1) / fScale;
    wl_surface_damage(fSurface, x0, y0, x1 - x0, y1 - y0);
}

WaylandSurface::ShowResult WaylandSurface::Show(
    const Framebuffer& picture, const std::vector<FramePiece>& pieces, std::string* error)
{
    ShmBuffer* buffer = fPool.Acquire(picture.Width(), picture.Height(), error);
    if (!buffer)
        return error->empty() ? ShowResult::busy : ShowResult::failed;

    // The pieces of the picture and what else the buffer lacks of the screen, then the pieces
    // drawn over it. The sweep's bands lie side by side (this frame's beside the last one, which
    // this buffer lacks): copied as one rectangle, each row's pixels are touched once. A
    // rectangle inside one already copied is not copied again (a new buffer lacks everything).
    const rgb_color* first = picture.Pixels().data();
    const rgb_color* last = first + picture.Pixels().size();
    auto ofPicture = [&](const FramePiece& piece) {
        return std::greater_equal<const rgb_color*>()(piece.pixels, first)
            && std::less<const rgb_color*>()(piece.pixels, last);
    };
    fDamage.clear();
    fOrder.assign(buffer->Stale().begin(), buffer->Stale().end());
    bool drawnOver = false;
    for (const FramePiece& piece : pieces) {
        const PixelRect r = piece.rect & buffer->Rect();
        if (r.IsEmpty())
            continue;
        fDamage.push_back(r);
        if (ofPicture(piece))
            fOrder.push_back(r);
        else
            drawnOver = true;
    }
    MergeNeighbours(&fOrder);
    for (const PixelRect& rect : fOrder) {
        const PixelRect r = rect & picture.Rect();
        if (r.IsEmpty())
            continue;
        buffer->Put(picture, r);
        fPixelsCopied += uint64(r.Width()) * uint64(r.Height());
    }
    // What is drawn over the picture stays over it in every buffer, until the picture itself is
    // sent where it was (the read-out moved or gone) with nothing drawn over it.
    if (drawnOver) {
        fOver.clear();
        for (const FramePiece& piece : pieces) {
            if (ofPicture(piece) || piece.rect.IsEmpty())
                continue;
            Over over { piece.rect, {} };
            for (int32 y = 0; y < piece.rect.Height(); y++) {
                const rgb_color* row = piece.pixels + size_t(y) * size_t(piece.pitch);
                over.pixels.insert(over.pixels.end(), row, row + piece.rect.Width());
            }
            fOver.push_back(std::move(over));
        }
    } else {
        std::erase_if(fOver, [&](const Over& over) {
            for (const FramePiece& piece : pieces) {
                if ((piece.rect & over.rect) == over.rect)
                    return true;
            }
            return false;
        });
    }
    for (const Over& over : fOver) {
        buffer->Put(over.rect, over.pixels.data(), over.rect.Width());
        if (drawnOver)
            fPixelsCopied += uint64(over.rect.Width()) * uint64(over.rect.Height());
    }

    if (fNewScale) {
        if (fConnection.Globals().compositorVersion >= kBufferScaleVersion)
            wl_surface_set_buffer_scale(fSurface, *fNewScale);
        fScale = *fNewScale;
        fNewScale.reset();
    }
    if (fNewViewport && fViewport) {
        wp_viewport_set_destination(fViewport, fNewViewport->first, fNewViewport->second);
        fNewViewport.reset();
    }
    wl_surface_attach(fSurface, buffer->Proxy(), 0, 0);
    for (const PixelRect& rect : fDamage)
        Damage(rect);
    static const wl_callback_listener frameListener = { .done = HandleFrameDone };
    fFrameCallback = wl_surface_frame(fSurface);
    wl_callback_add_listener(fFrameCallback, &frameListener, this);
    wl_surface_commit(fSurface);
    fPool.Committed(buffer, fDamage);
    fConnection.Flush();
    return ShowResult::shown;
}

// The pixels of a window on their way to the X server: width x height in the window's visual,
// shared with the server through MIT-SHM (a memfd segment it maps) where it can (a local server
// with SHM 1.2), else in memory of the client's own and sent by plain PutImage (a remote display).
// Pieces are converted into it where they lie (under the window's lock, straight from its
// framebuffer), then only their rectangles are sent, once the lock is let go. A shared image is
// the server's to read from the put until its completion event: Busy() meanwhile. Without SHM the
// image is the client's own memory: the pixels cannot be sent under the window's lock (a slow
// link would hold the drawing thread up), so they wait there, converted, until Send.
#pragma once

#include "display/Frame.h"
#include "display/FramePiece.h"
#include "support/Types.h"

#include <memory>
#include <string>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>

class X11Connection;

class X11Image {
public:
    // For `drawable` (depth `depth`, visual `visual`); null with `error` set when the visual is
    // not one of 32 bits a pixel with 8 bits a colour.
    static std::unique_ptr<X11Image> Create(X11Connection& connection, xcb_drawable_t drawable,
        uint8 depth, const xcb_visualtype_t& visual, int32 width, int32 height, std::string* error);
    ~X11Image();
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }
    bool Shared() const { return fSegment != 0; }

    // The server still reads the last put.
    bool Busy() const { return fBusy; }
    // Whether `event` is this image's put completing (it is then no longer busy).
    bool TakeCompletion(const xcb_generic_event_t& event);

    // Converts the frame's pieces into the image (clipped to it), the read-out's over the
    // picture's; Send then sends their rectangles.
    void Copy(const Frame& frame);
    void Send();

    // The connection is gone: nothing of it can be freed any more.
    void Abandon() { fAbandoned = true; }

private:
    X11Image(X11Connection& connection, xcb_drawable_t drawable, int32 width, int32 height);
    bool ShareMemory();
    void Convert(const FramePiece& piece, const PixelRect& rect);
    void Put(const PixelRect& rect, bool last);

    X11Connection& fConnection;
    xcb_drawable_t fDrawable;
    xcb_gcontext_t fGc = 0;
    uint8 fDepth = 24;
    int32 fWidth;
    int32 fHeight;
    // Where each colour's 8 bits go in a pixel's 32-bit word; the word's bytes are swapped for a
    // server of the other byte order.
    uint8 fRedShift = 16;
    uint8 fGreenShift = 8;
    uint8 fBlueShift = 0;
    bool fSwapBytes = false;

    uint32* fPixels = nullptr;
    size_t fBytes = 0;
    xcb_shm_seg_t fSegment = 0;
    uint8 fCompletionEvent = 0;
    bool fBusy = false;
    bool fAbandoned = false;
    std::vector<uint32> fOwnPixels;
    // What Copy converted and Send is to send.
    std::vector<PixelRect> fCopied;
};

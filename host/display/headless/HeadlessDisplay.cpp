#include "display/headless/HeadlessDisplay.h"

#include "interface/BWindow.h"

#include <thread>
#include <vector>

HeadlessDisplay::HeadlessDisplay() = default;

HeadlessDisplay::~HeadlessDisplay()
{
    Close();
}

status_t HeadlessDisplay::Open(const DisplayRequest& request, std::string* error)
{
    if (request.sizeGiven && (request.width <= 0 || request.height <= 0)) {
        if (error)
            *error = "the window size must be positive";
        return B_BAD_VALUE;
    }
    fWidth = request.sizeGiven ? request.width : kDefaultWidth;
    fHeight = request.sizeGiven ? request.height : kDefaultHeight;
    return B_OK;
}

void HeadlessDisplay::Attach(BWindow* window)
{
    fWindow = window;
    fNextFrame = Clock::now();
}

DisplayEvents HeadlessDisplay::Poll()
{
    // Nothing can close, resize or touch a window that nobody sees.
    return DisplayEvents {};
}

void HeadlessDisplay::Present()
{
    if (fWindow != nullptr) {
        if (!fShadow)
            fShadow = std::make_unique<Framebuffer>(fWidth, fHeight);
        // An unchanged window copies nothing (PresentInto only looks at its record of changes).
        std::vector<PixelRect> changed;
        fWindow->PresentInto(*fShadow, &changed);
        if (!changed.empty())
            fFramesUploaded++;
        for (const PixelRect& rect : changed)
            fPixelsUploaded += uint64(rect.Width()) * uint64(rect.Height());
    }

    // Pace against a fixed schedule so the rate does not drift with the copying time; after a
    // long stall, start the schedule afresh rather than presenting a burst of frames.
    fNextFrame += kFrameInterval;
    Clock::time_point now = Clock::now();
    if (fNextFrame < now - kFrameInterval)
        fNextFrame = now;
    else if (fNextFrame > now)
        std::this_thread::sleep_until(fNextFrame);
}

const Framebuffer* HeadlessDisplay::Shadow() const
{
    return fShadow.get();
}

void HeadlessDisplay::Close()
{
    fWindow = nullptr;
}

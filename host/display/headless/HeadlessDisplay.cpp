#include "display/headless/HeadlessDisplay.h"

namespace {

bool available(const DisplayRequest& request, std::string* why)
{
    if (request.headless || !(request.windowId || request.rootWindow))
        return true;
    // Another program's window, left black with nobody told.
    *why = "cannot draw into another program's window without a display (DISPLAY is not set)";
    return false;
}

std::unique_ptr<Display> create(std::string*)
{
    return std::make_unique<HeadlessDisplay>();
}

} // namespace

const DisplayDriver HeadlessDisplay::kDriver { "headless", available, create, nullptr };

HeadlessDisplay::HeadlessDisplay() = default;

HeadlessDisplay::~HeadlessDisplay()
{
    Close();
}

status_t HeadlessDisplay::OpenWindow(
    const DisplayRequest& request, OpenedWindow* opened, std::string*)
{
    opened->width = request.sizeGiven ? request.width : kDefaultWidth;
    opened->height = request.sizeGiven ? request.height : kDefaultHeight;
    opened->screen = false;
    return B_OK;
}

#include "display/headless/HeadlessDisplay.h"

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

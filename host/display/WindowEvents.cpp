/*
 * Latches the run's end once the input policy agrees; nothing here clears it, and the last
 * positive size reported wins.
 */
#include "display/WindowEvents.h"

void WindowEvents::KeyPressed()
{
    if (fInput.KeyPressed())
        fEvents.endedByInput = true;
}

void WindowEvents::ButtonPressed()
{
    if (fInput.ButtonPressed())
        fEvents.endedByInput = true;
}

void WindowEvents::PointerAt(int32 x, int32 y)
{
    if (fInput.PointerAt(x, y))
        fEvents.endedByInput = true;
}

void WindowEvents::SizeIs(int32 width, int32 height)
{
    if (width > 0 && height > 0)
        fSize = std::make_pair(width, height);
}

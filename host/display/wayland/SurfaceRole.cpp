/*
 * Keeps only the newest configure: when serials 5 and 6 arrive before AckConfigure, only 6 is
 * acknowledged.
 */
#include "display/wayland/SurfaceRole.h"

SurfaceRole::Size SurfaceRole::AckConfigure()
{
    if (fPending) {
        SendAck(fSerial);
        fPending = false;
    }
    return fSize;
}

void SurfaceRole::NoteConfigure(uint32 serial, Size size)
{
    fSerial = serial;
    fSize = size;
    fPending = true;
    fConfigured = true;
}

// What makes a wl_surface a window or a layer of the desktop: the compositor configures it (a
// size, or 0 for the client's choice, with a serial to acknowledge) and may close it. The
// acknowledgement goes out before the commit that shows the configured state.
#pragma once

#include "support/Types.h"

class SurfaceRole {
public:
    // In the compositor's logical pixels; 0 leaves that side to the client.
    struct Size {
        int32 width = 0;
        int32 height = 0;
    };

    virtual ~SurfaceRole() = default;

    // A configure came that is not acknowledged yet.
    bool ConfigurePending() const { return fPending; }
    // The first configure has come.
    bool Configured() const { return fConfigured; }
    // Acknowledges the latest configure and returns its size.
    Size AckConfigure();
    // The compositor closed it (the window's close button; a layer's output went away).
    bool Closed() const { return fClosed; }

protected:
    SurfaceRole() = default;
    virtual void SendAck(uint32 serial) = 0;
    // For the roles' event handlers.
    void NoteConfigure(uint32 serial, Size size);
    void NoteClosed() { fClosed = true; }

private:
    bool fPending = false;
    bool fConfigured = false;
    bool fClosed = false;
    uint32 fSerial = 0;
    Size fSize;
};

// One output (monitor) the compositor offers: its wl_output and, where the compositor has
// xdg-output, the zxdg_output_v1 that gives its name and its size in the compositor's logical
// coordinates. Filled in by the compositor's events; complete once Done().
#pragma once

#include "support/Types.h"

#include <string>

struct wl_output;
struct zxdg_output_v1;
struct zxdg_output_manager_v1;

class WaylandOutput {
public:
    // Scales above this are taken as this.
    static constexpr int32 kMostScale = 8;

    // Takes the bound wl_output over; `globalName` is its name in the registry.
    WaylandOutput(wl_output* output, uint32 globalName, uint32 version);
    ~WaylandOutput();
    WaylandOutput(const WaylandOutput&) = delete;
    WaylandOutput& operator=(const WaylandOutput&) = delete;

    // Asks for the name and logical size (xdg-output); once, right after binding.
    void AddXdgOutput(zxdg_output_manager_v1* manager);

    wl_output* Proxy() const { return fOutput; }
    uint32 GlobalName() const { return fGlobalName; }
    // "HDMI-A-1", "HEADLESS-2"; empty when the compositor names none.
    const std::string& Name() const { return fName; }
    const std::string& Description() const { return fDescription; }
    // The current mode, in device pixels; 0 until known.
    int32 PixelWidth() const { return fPixelWidth; }
    int32 PixelHeight() const { return fPixelHeight; }
    // The size surfaces are laid out in: the mode over the scale when xdg-output does not say.
    int32 LogicalWidth() const;
    int32 LogicalHeight() const;
    // Where it sits in the compositor's logical space.
    int32 X() const { return fX; }
    int32 Y() const { return fY; }
    // wl_output.scale: device pixels per logical pixel, a whole number from 1.
    int32 Scale() const { return fScale; }
    // The current mode's refresh rate in mHz; 0 when unknown.
    int32 RefreshMilliHz() const { return fRefresh; }
    // All of the first round of events has come.
    bool Done() const { return fDone; }

private:
    static void HandleGeometry(void* data, wl_output*, int32 x, int32 y, int32 physicalWidth,
        int32 physicalHeight, int32 subpixel, const char* make, const char* model, int32 transform);
    static void HandleMode(
        void* data, wl_output*, uint32 flags, int32 width, int32 height, int32 refresh);
    static void HandleDone(void* data, wl_output*);
    static void HandleScale(void* data, wl_output*, int32 factor);
    static void HandleName(void* data, wl_output*, const char* name);
    static void HandleDescription(void* data, wl_output*, const char* description);
    static void HandleLogicalPosition(void* data, zxdg_output_v1*, int32 x, int32 y);
    static void HandleLogicalSize(void* data, zxdg_output_v1*, int32 width, int32 height);
    static void HandleXdgDone(void* data, zxdg_output_v1*);
    static void HandleXdgName(void* data, zxdg_output_v1*, const char* name);
    static void HandleXdgDescription(void* data, zxdg_output_v1*, const char* description);

    wl_output* fOutput;
    uint32 fGlobalName;
    uint32 fVersion;
    zxdg_output_v1* fXdgOutput = nullptr;
    std::string fName;
    std::string fDescription;
    int32 fX = 0;
    int32 fY = 0;
    int32 fPixelWidth = 0;
    int32 fPixelHeight = 0;
    int32 fLogicalWidth = 0;
    int32 fLogicalHeight = 0;
    int32 fScale = 1;
    int32 fRefresh = 0;
    bool fDone = false;
};

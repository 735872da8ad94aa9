// sway 1.7 headless for one test or one test suite: software rendering, no input devices (wtype's
// virtual keyboard and VirtualPointer bring their own), no Xwayland, no borders, a magenta
// desktop, and the outputs given: HEADLESS-1, HEADLESS-2, ... at those sizes, side by side, the
// first one focused (windows open there). Read
// its outputs' pixels with Grab (grim), type with PressKey (wtype), command it with Swaymsg.
//
// Nested in another sway instead, its outputs WL-1, WL-2, ... are windows of that one, and an
// output goes away for good when its window is closed (RemoveOutput): sway 1.7 cannot unplug a
// headless output, and disabling one leaves it announced.
#pragma once

#include "WaylandCompositor.h"

#include <string>
#include <vector>

class SwayServer : public WaylandCompositor {
public:
    // What no saver paints: any pixel of it that shows means the desktop does.
    static constexpr rgb_color kDesktop = { 255, 0, 255, 255 };

    // `outputs`: each output's size, "1920x1080" (nested: how many there are). `config`: lines
    // added to sway's configuration.
    explicit SwayServer(std::vector<std::string> outputs = { "1920x1080" },
        std::vector<std::string> config = {}, SwayServer* parent = nullptr);

    // The name of output `index` (from 0).
    std::string OutputName(size_t index) const;
    // Nested: closes the window that is that output.
    bool RemoveOutput(const std::string& name);

    // swaymsg on this sway's socket.
    ChildResult Swaymsg(const std::vector<std::string>& args);
    // The output's pixels (grim -o NAME); empty when grim failed.
    Image Grab(const std::string& output);
    // wtype -s 500 -k KEY: wtype's virtual keyboard needs that long to be set up before a key
    // reaches anyone.
    bool PressKey(const std::string& key = "a");
    // `swaymsg create_output`, sized; its name.
    std::string AddOutput(const std::string& size);
    // The outputs' names in the order sway lists them.
    std::vector<std::string> Outputs();
    // How many windows (views) the tree holds with this app id.
    int CountWindows(const std::string& appId);
    // Where the first window with this app id is, in the layout's coordinates (the first
    // output's top left is 0, 0); nullopt when there is none.
    struct Rect {
        int32 x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Rect> WindowRect(const std::string& appId);

private:
    std::string fIpc;
    SwayServer* fParent;
};

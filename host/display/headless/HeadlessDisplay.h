// A display with no screen: the window is presented into the core's shadow framebuffer only when
// something reads it (a recording's frames; with presentUnseen, 60 times a second for --stats),
// and nothing can close, resize or touch it. Also the model of a driver: the core does the rest.
#pragma once

#include "display/DisplayCore.h"
#include "display/DisplayDriver.h"

class HeadlessDisplay : public DisplayCore {
public:
    static constexpr int32 kDefaultWidth = 640;
    static constexpr int32 kDefaultHeight = 480;

    // Its row in the driver table: there whenever nothing needs a screen.
    static const DisplayDriver kDriver;

    HeadlessDisplay();
    ~HeadlessDisplay() override;

    const char* Name() const override { return kDriver.name; }

private:
    status_t OpenWindow(
        const DisplayRequest& request, OpenedWindow* opened, std::string* error) override;
    void PollWindow(WindowEvents&) override { }
    // The shadow is all there is.
    bool ShowFrame(const Frame&) override { return true; }
    void CloseWindow() override { }
};

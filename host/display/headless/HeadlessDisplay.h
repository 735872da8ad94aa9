// A display with no screen: presents the window into a shadow framebuffer at 60 Hz.
#pragma once

#include "display/Display.h"

#include <chrono>
#include <memory>

class HeadlessDisplay : public Display {
public:
    static constexpr int32 kDefaultWidth = 640;
    static constexpr int32 kDefaultHeight = 480;
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kFrameInterval { 1000000 / 60 };

    HeadlessDisplay();
    ~HeadlessDisplay() override;

    const char* Name() const override { return "headless"; }
    status_t Open(const DisplayRequest& request, std::string* error) override;
    int32 Width() const override { return fWidth; }
    int32 Height() const override { return fHeight; }
    void Attach(BWindow* window) override;
    DisplayEvents Poll() override;
    void Present() override;
    const Framebuffer* Shadow() const override;
    void Close() override;

    uint64 FramesUploaded() const override { return fFramesUploaded; }
    uint64 PixelsUploaded() const override { return fPixelsUploaded; }

private:
    int32 fWidth = 0;
    int32 fHeight = 0;
    BWindow* fWindow = nullptr;
    std::unique_ptr<Framebuffer> fShadow;
    Clock::time_point fNextFrame;
    uint64 fFramesUploaded = 0;
    uint64 fPixelsUploaded = 0;
};

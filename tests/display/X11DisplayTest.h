// The fixture of the tests of saverhost's X11 driver in real X windows, each test on an Xvfb
// server of its own: saverhost started on it, its window found, screenshots compared with what
// the add-on drew, the run ended as a daemon ends it. X11DisplayTest.cpp has the tests of one
// window; the fixtures that change the server (SpanTest, MonitorTest, TilingTest) are in files
// of their own.
#pragma once

#include "PngReader.h"
#include "SaverhostRunTest.h"
#include "TestDeadline.h"
#include "TestImage.h"
#include "XClient.h"
#include "XvfbServer.h"
#include "info/ResourceFile.h"
#include "interface/ColorMap.h"
#include "support/TypeCodes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

inline constexpr auto kSettleTimeout = test_deadline::kPicture;
// For a run that was told to end (or ends by itself) to be over.
inline constexpr double kEndSeconds = test_deadline::kProgramSeconds;
inline constexpr int32 kMapRequestMs
    = int32(std::chrono::milliseconds(test_deadline::kPicture).count());
using Clock = std::chrono::steady_clock;

class X11DisplayTest : public SaverhostRunTest {
protected:
    void SetUp() override
    {
        if (!XvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : { "xdotool", "import" }) {
            if (!program_in_path(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        if (std::string(PATTERN_MODULE).empty())
            GTEST_SKIP() << "the framework's test add-on is not built";
        StartServer({ "-screen", "0", ScreenGeometry() });
    }

    virtual std::string ScreenGeometry() const { return "1024x768x24"; }

    void StartServer(std::vector<std::string> arguments)
    {
        fServer = std::make_unique<XvfbServer>(std::move(arguments));
        ASSERT_FALSE(fServer->Name().empty()) << fServer->Error();
        fClient = std::make_unique<XClient>(fServer->Name());
        ASSERT_TRUE(fClient->IsOpen());
    }

    // saverhost <command> [args] PatternModule.so, on this test's display only.
    std::unique_ptr<ChildProcess> Start(const std::string& command, std::vector<std::string> args,
        std::optional<std::string> screensaverWindow = std::nullopt)
    {
        return StartOn(
            [&](ChildProcess& child) {
                child.SetEnv("DISPLAY", fServer->Name());
                child.SetEnv("WAYLAND_DISPLAY", std::nullopt);
                child.SetEnv("XSCREENSAVER_WINDOW", screensaverWindow);
            },
            command, args, fAddon);
    }

    ChildResult Tool(const std::string& program, const std::vector<std::string>& args,
        double timeoutSeconds = 10)
    {
        return run_child(
            fDir.Path(), program, args, { { "DISPLAY", fServer->Name() } }, timeoutSeconds);
    }

    // Puts the pointer where saverhost's centred window will appear, before it appears, so that
    // nothing but the test's own input moves it inside the window.
    void RestPointer() { Tool("xdotool", { "mousemove", "512", "384" }); }

    // The visible window saverhost opened, found by its process id.
    uint64 FindWindow(ChildProcess& child)
    {
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline && child.Running()) {
            ChildResult found = Tool(
                "xdotool", { "search", "--onlyvisible", "--pid", std::to_string(child.Pid()) });
            if (found.exitStatus == 0 && !found.out.empty())
                return std::stoull(found.out.substr(0, found.out.find('\n')));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    Image Screenshot(uint64 window)
    {
        std::string path = fDir.File("screen.png");
        std::filesystem::remove(path);
        Image image;
        // import waits for a click to choose a window when the one named is gone: bounded.
        if (Tool("import", { "-window", std::to_string(window), "png:" + path }, 3).exitStatus != 0)
            return image;
        read_png(path.c_str(), &image.pixels, &image.width, &image.height);
        return image;
    }

    // Screenshots until one shows `expected` (outside `ignore`); the last one taken otherwise.
    Image WaitForPicture(
        uint64 window, const Image& expected, std::array<int32, 4> ignore = { 0, 0, 0, 0 })
    {
        Image shot;
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline) {
            shot = Screenshot(window);
            if (!shot.IsEmpty() && !first_difference(shot, expected, ignore))
                return shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return shot;
    }

    // The window's pixels on screen now, read over the test's own connection (much quicker than
    // a screenshot).
    Image ReadPixels(uint64 window)
    {
        Image image;
        if (!fClient->ReadPixels(window, &image.pixels, &image.width, &image.height))
            return Image {};
        return image;
    }

    // Reads the window's pixels until they show `expected`; the last read otherwise.
    Image WaitForPixels(uint64 window, const Image& expected)
    {
        Image shot;
        Clock::time_point deadline = Clock::now() + kSettleTimeout;
        while (Clock::now() < deadline) {
            shot = ReadPixels(window);
            if (!shot.IsEmpty() && !first_difference(shot, expected))
                return shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return shot;
    }

    Image ReadSnapshot()
    {
        Image image;
        std::string error;
        EXPECT_EQ(
            read_png(Snapshot().c_str(), &image.pixels, &image.width, &image.height, &error), B_OK)
            << error;
        return image;
    }

    // What Start() runs.
    std::string fAddon = PATTERN_MODULE;
    std::unique_ptr<XvfbServer> fServer;
    std::unique_ptr<XClient> fClient;
};

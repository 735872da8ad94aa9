// What the tests of the Wayland backend share: saverhost started on a test compositor (its
// environment only), waits that give up, and the --stats line read back.
#pragma once

#include "SaverhostRunTest.h"
#include "TestDeadline.h"
#include "TestImage.h"
#include "WaylandCompositor.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class WaylandSaverTest : public SaverhostRunTest {
protected:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kSettleTimeout = test_deadline::kPicture;
    // For a run that was told to end (or ends by itself) to be over.
    static constexpr double kEndSeconds = test_deadline::kProgramSeconds;

    // saverhost COMMAND --settings ... --snapshot ... ARGS ADDON on `compositor`.
    std::unique_ptr<ChildProcess> Start(WaylandCompositor& compositor, const std::string& command,
        const std::vector<std::string>& args, const std::string& addon = PATTERN_MODULE)
    {
        return StartOn(
            [&](ChildProcess& child) { compositor.Prepare(child); }, command, args, addon);
    }

    // Asks until `done` holds or the time is up; false then.
    static bool WaitFor(const std::function<bool()>& done, Clock::duration timeout = kSettleTimeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return done();
    }

    // Grabs with `grab` until the picture is `expected`; the last grab's difference otherwise.
    static std::optional<std::string> WaitForPicture(
        const std::function<Image()>& grab, const Image& expected)
    {
        std::optional<std::string> difference = "nothing grabbed";
        WaitFor([&] {
            difference = first_difference(grab(), expected);
            return !difference;
        });
        return difference;
    }

    // A number of the --stats line; -1 when it is not there.
    static double Stat(const std::string& out, const std::string& key)
    {
        std::string::size_type at = out.find("\"" + key + "\":");
        return at == std::string::npos ? -1 : std::atof(out.c_str() + at + key.size() + 3);
    }
};

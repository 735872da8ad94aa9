// What the tests of the Wayland backend share: saverhost started on a test compositor (its
// environment only, settings and a snapshot in the test's folder), waits that give up, and the
// --stats line read back.
#pragma once

#include "ChildProcess.h"
#include "SanitizerOptions.h"
#include "StopSignalEnd.h"
#include "TempFolder.h"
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

class WaylandSaverTest : public testing::Test {
protected:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kSettleTimeout = test_deadline::kPicture;
    // For a run that was told to end (or ends by itself) to be over.
    static constexpr double kEndSeconds = test_deadline::kProgramSeconds;

    std::string Settings() const { return fDir.File("settings"); }
    std::string Snapshot() const { return fDir.File("snapshot.png"); }

    // saverhost COMMAND --settings ... --snapshot ... ARGS ADDON on `compositor`.
    std::unique_ptr<ChildProcess> Start(WaylandCompositor& compositor, const std::string& command,
        const std::vector<std::string>& args, const std::string& addon = PATTERN_MODULE)
    {
        auto child = std::make_unique<ChildProcess>(fDir.Path());
        compositor.Prepare(*child);
        child->SetEnv("XDG_CONFIG_HOME", fDir.File("config"));
        for (const auto& [name, value] : fEnvironment)
            child->SetEnv(name, value);
        set_sanitizer_options(*child);
        std::vector<std::string> all { command, "--settings", Settings(), "--snapshot",
            Snapshot() };
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(addon);
        EXPECT_TRUE(child->Start(SAVERHOST, all));
        return child;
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

    // Ends the run with SIGTERM, as an idle daemon's resume command might; expects a clean end.
    static ChildResult Terminate(ChildProcess& child)
    {
        child.Signal(SIGTERM);
        ChildResult result = child.Wait(kEndSeconds);
        EXPECT_TRUE(ended_cleanly_on(result, SIGTERM));
        return result;
    }

    TempFolder fDir;
    std::vector<std::pair<std::string, std::optional<std::string>>> fEnvironment;
};

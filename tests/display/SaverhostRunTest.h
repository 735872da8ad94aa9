// What the display tests share, whichever display they run on: saverhost started with its
// settings and snapshot in the test's folder, the test's own environment and the sanitizers'
// options, and ended as a daemon ends it. Each fixture says only how saverhost reaches its display.
#pragma once

#include "ChildProcess.h"
#include "SanitizerOptions.h"
#include "StopSignalEnd.h"
#include "TempFolder.h"
#include "TestDeadline.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SaverhostRunTest : public testing::Test {
protected:
    std::string Settings() const { return fDir.File("settings"); }
    std::string Snapshot() const { return fDir.File("snapshot.png"); }

    // saverhost COMMAND --settings ... --snapshot ... ARGS ADDON, on the display `reach` sets in
    // its environment.
    std::unique_ptr<ChildProcess> StartOn(const std::function<void(ChildProcess&)>& reach,
        const std::string& command, const std::vector<std::string>& args, const std::string& addon)
    {
        auto child = std::make_unique<ChildProcess>(fDir.Path());
        reach(*child);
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

    // Ends the run with SIGTERM, as a screen-saver or idle daemon does; expects a clean end.
    static ChildResult Terminate(ChildProcess& child)
    {
        child.Signal(SIGTERM);
        ChildResult result = child.Wait(test_deadline::kProgramSeconds);
        EXPECT_TRUE(ended_cleanly_on(result, SIGTERM));
        return result;
    }

    TempFolder fDir;
    // What StartOn adds to saverhost's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> fEnvironment;
};

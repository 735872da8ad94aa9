// The fixture of saverhost's process tests: the program run headless as a child, with its
// settings, configuration and home folders in a temporary folder, and small checks of its result.
#pragma once

#include "ChildProcess.h"
#include "HostTestFiles.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Counts newline characters, so an unfinished last line does not count: "a\nb" gives 1.
inline int count_lines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The lookup's status is dropped, so a caller that must tell a missing field from a stored number
// has to call FindInt32 itself.
inline int32 number(const BMessage& message, const std::string& name)
{
    int32 value = -1;
    message.FindInt32(name.c_str(), &value);
    return value;
}

// The time limit is looked at first, so a run that hit it is reported as timed out and not by its
// exit status. Both failures carry the child's stderr.
inline ::testing::AssertionResult ran_cleanly(const ChildResult& r)
{
    if (r.timedOut)
        return ::testing::AssertionFailure() << "timed out; stderr: " << r.err;
    if (r.exitStatus != 0)
        return ::testing::AssertionFailure()
            << "exit " << r.exitStatus << " signal " << r.termSignal << "; stderr: " << r.err;
    return ::testing::AssertionSuccess();
}

class Saverhost : public ::testing::Test {
protected:
    // env holds only the changes to the base environment that Env builds, not a whole one.
    ChildResult Run(const std::vector<std::string>& args,
        std::map<std::string, std::optional<std::string>> env = {})
    {
        return run_child(fDir.Path(), SAVERHOST, args, Env(std::move(env)));
    }

    std::map<std::string, std::optional<std::string>> Env(
        std::map<std::string, std::optional<std::string>> extra = {})
    {
        std::map<std::string, std::optional<std::string>> env = {
            { "XDG_CONFIG_HOME", fDir / "config" },
            { "HOME", fDir / "home" },
            { "DISPLAY", std::nullopt },
            { "WAYLAND_DISPLAY", std::nullopt },
            { "XSCREENSAVER_WINDOW", std::nullopt },
            { "SAVERHOST_DISPLAY", std::nullopt },
            { "XDG_RUNTIME_DIR", fDir / "runtime" },
            { "HOST_PROBE_READY", std::nullopt },
            { "HOST_PROBE_LEAK", std::nullopt },
            { "HOST_PROBE_CLEANUP_NOTHING", std::nullopt },
            { "HOST_PROBE_CLEANUP_GARBAGE", std::nullopt },
            { "HOST_PROBE_CLEANUP_SIZE", std::nullopt },
            { "HOST_PROBE_PAD", std::nullopt },
            { "HOST_PROBE_CLEANED", std::nullopt },
            { "HANGING_ADDON_IN", std::nullopt },
            { "HANGING_ADDON_FOR_MS", std::nullopt },
            { "HANGING_ADDON_ENTERED", std::nullopt },
            { "SAVERHOST_STOP_TIMEOUT_MS", std::nullopt },
            { "SAVERHOST_ADDON_PATH", std::nullopt },
        };
        for (auto& [name, value] : extra)
            env[name] = value;
        return env;
    }

    // A short headless run of the probe.
    std::vector<std::string> ProbeRun(
        const std::string& command, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args { command, "--headless", "--duration", "0.3", "--settings",
            Settings() };
        // extra goes between the fixed options and the add-on's path, which stays last.
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(HOST_PROBE);
        return args;
    }

    // One path for the whole test, so a second run reads what the first one wrote.
    std::string Settings() const { return fDir / "probe.settings"; }

    TempFolder fDir;
};

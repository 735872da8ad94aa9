// saverhost under faults: killed at any moment, denied its settings folder, and given add-ons whose
// stop or clean-up does not come back.
#include "SaverhostFixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The hidden temporaries that saving writes before renaming them over `name` in `folder`.
std::vector<std::string> temporaries_of(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& entry : list_folder(folder)) {
        if (entry.rfind("." + name + ".", 0) == 0)
            found.push_back(entry);
    }
    return found;
}

class SaverhostFaults : public Saverhost {
protected:
    std::vector<std::string> HangingRun(const std::string& command)
    {
        return { command, "--headless", "--duration", "0.1", "--settings", HangingSettings(),
            HANGING_ADDON };
    }
    std::string HangingSettings() const { return fDir / "hanging.settings"; }

    // The add-on hanging in `hangsIn` under a watchdog of `timeoutMs`.
    std::map<std::string, std::optional<std::string>> HangingEnv(
        const char* hangsIn, const char* timeoutMs, const std::string& entered = {})
    {
        // ThreadSanitizer would wait a second at the watchdog's _exit for the stuck threads.
        const char* tsan = std::getenv("TSAN_OPTIONS");
        std::map<std::string, std::optional<std::string>> env = Env({
            { "HANGING_ADDON_IN", hangsIn },
            { "SAVERHOST_STOP_TIMEOUT_MS", timeoutMs },
            { "TSAN_OPTIONS", std::string(tsan ? tsan : "") + ":atexit_sleep_ms=0" },
        });
        if (!entered.empty())
            env["HANGING_ADDON_ENTERED"] = entered;
        return env;
    }
};

} // namespace

// Half the kills come while the saver runs, half just after the add-on handed its settings over,
// while the host writes them; the settings are a megabyte, so that writing takes a while.
TEST_F(SaverhostFaults, AKillAtAnyMomentLeavesTheSettingsWholeOldOrNew)
{
    const std::string ready = fDir / "ready";
    const std::string cleaned = fDir / "cleaned";
    const auto env = Env({ { "HOST_PROBE_PAD", "1000000" }, { "HOST_PROBE_READY", ready },
        { "HOST_PROBE_CLEANED", cleaned } });
    const std::vector<std::string> args { "save", "--headless", "--duration", "0.05", "--settings",
        Settings(), HOST_PROBE };

    ASSERT_TRUE(ran_cleanly(run_child(fDir.Path(), SAVERHOST, args, env)));
    std::string previous = read_file(Settings());
    BMessage settings;
    ASSERT_TRUE(read_settings(Settings(), &settings));
    int32 runs = number(settings, "runs");

    std::mt19937 random(4711);
    int killedWhileWriting = 0;
    int newer = 0;
    for (int i = 0; i < 8; i++) {
        const bool whileWriting = i % 2 == 1;
        SCOPED_TRACE(testing::Message() << "kill " << i << (whileWriting ? " (writing)" : ""));
        std::filesystem::remove(ready);
        std::filesystem::remove(cleaned);
        ChildProcess child(fDir.Path());
        for (const auto& [name, value] : env)
            child.SetEnv(name, value);
        ASSERT_TRUE(child.Start(SAVERHOST, args));
        ASSERT_TRUE(wait_for_file(whileWriting ? cleaned : ready));
        std::uniform_int_distribution<int> delay(0, whileWriting ? 20000 : 40000);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        child.Signal(SIGKILL);
        ChildResult r = child.Wait();
        const bool killed = r.termSignal == SIGKILL;

        std::string now = read_file(Settings());
        if (now != previous) {
            ASSERT_TRUE(read_settings(Settings(), &settings)) << "torn settings";
            EXPECT_EQ(number(settings, "runs"), runs + 1);
            runs++;
            previous = now;
            newer++;
        } else {
            EXPECT_TRUE(killed) << "a run that ended by itself wrote nothing; exit " << r.exitStatus
                                << ", stderr: " << r.err;
        }
        // A kill in the middle of the write leaves its temporary behind, never a torn file.
        std::vector<std::string> left = temporaries_of(fDir.Path(), "probe.settings");
        killedWhileWriting += !left.empty();
        for (const std::string& name : left)
            std::filesystem::remove(fDir / name);
    }
    RecordProperty("killed_while_writing", killedWhileWriting);
    RecordProperty("newer_settings", newer);
}

TEST_F(SaverhostFaults, AnUnwritableSettingsFolderSaysSoExitsOneAndKeepsTheOldFile)
{
    const std::string folder = fDir / "locked";
    const std::string path = folder + "/probe.settings";
    std::filesystem::create_directory(folder);
    const std::vector<std::string> args { "save", "--headless", "--duration", "0.05", "--settings",
        path, HOST_PROBE };
    ASSERT_TRUE(ran_cleanly(Run(args)));
    const std::string before = read_file(path);
    ASSERT_FALSE(before.empty());

    // Readable, so that only the write fails; root ignores the folder's mode, so the child runs as
    // nobody then.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
    ChildProcess child(fDir.Path());
    for (const auto& [name, value] : Env())
        child.SetEnv(name, value);
    if (geteuid() == 0)
        child.RunAs(65534, 65534);
    ASSERT_TRUE(child.Start(SAVERHOST, args));
    ChildResult r = child.Wait();
    chmod(folder.c_str(), 0755);

    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + path + ": Permission denied"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(path), before);
    EXPECT_TRUE(temporaries_of(folder, "probe.settings").empty());
}

// Memory that runs out at any point of a run, the way `ulimit -v` makes it run out for a large
// window: the window's pixels, or the copy the display shows, cannot be had, or a thread's stack
// cannot be mapped (the host's watchdog's, before the add-on is loaded, or the window's). The run
// ends with status 1 and one line, in the order of a normal end (the add-on stopped, cleaned up
// and its settings kept, its window closed, and only then unloaded), never with a crash. Each
// point is one more large allocation or thread allowed, until the run no longer meets the failure
// at all (a thread of the add-on's that cannot be made is the add-on's to live without).
TEST_F(SaverhostFaults, MemoryRunningOutAtAnyPointEndsTheRunInTheNormalOrder)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator cannot be preloaded over, and dies rather than fails";
#endif
    struct Case {
        const char* command;
        std::string addon;
    };
    struct Shortage {
        const char* what;
        // The variable that counts what is granted before the failure, and the others set.
        const char* after;
        std::map<std::string, std::optional<std::string>> env;
        // Failures before the add-on is initialised, which leave no settings.
        int beforeInitialize;
    };
    const Shortage shortages[] = {
        { "memory", "FAILING_ALLOCATOR_AFTER", { { "FAILING_ALLOCATOR_OVER", "200000" } }, 0 },
        { "a thread's stack", "FAILING_THREADS_AFTER", {}, 1 },
    };
    std::vector<Case> cases { { "save", HOST_PROBE }, { "config", HOST_PROBE } };
    if (ORREN_KORVE[0] != '\0')
        cases.insert(cases.end(), { { "save", ORREN_KORVE }, { "config", ORREN_KORVE } });
    for (const Shortage& shortage : shortages) {
        for (const Case& c : cases) {
            const bool probe = c.addon == HOST_PROBE;
            int points = 0;
            for (int allowed = 0; allowed < 10; allowed++) {
                SCOPED_TRACE(std::string(c.command) + " " + c.addon + ", " + shortage.what
                    + " failing after " + std::to_string(allowed));
                std::filesystem::remove(Settings());
                // A window of 240000 bytes; nothing else a run asks for is as large. Headless,
                // the display makes its copy only for what reads it, here --stats (on stdout).
                std::map<std::string, std::optional<std::string>> env = shortage.env;
                env["LD_PRELOAD"] = FAILING_ALLOCATOR;
                env[shortage.after] = std::to_string(allowed);
                ChildResult r = Run({ c.command, "--headless", "--size", "300x200", "--duration",
                                        "0.2", "--stats", "--settings", Settings(), c.addon },
                    env);
                ASSERT_FALSE(r.timedOut);
                ASSERT_EQ(r.termSignal, 0) << r.err;
                if (r.exitStatus == 0)
                    break;
                points++;
                EXPECT_EQ(r.exitStatus, 1);
                EXPECT_EQ(r.err, "saverhost: out of memory\n");
                if (allowed < shortage.beforeInitialize) {
                    EXPECT_FALSE(std::filesystem::exists(Settings()));
                    continue;
                }
                // Initialised, so cleaned up: the settings are kept, and say in which order it
                // went.
                BMessage settings;
                ASSERT_TRUE(read_settings(Settings(), &settings));
                if (!probe)
                    continue;
                std::vector<std::string> calls;
                const char* call;
                for (int32 i = 0; settings.FindString("calls", i, &call) == B_OK; i++)
                    calls.push_back(call);
                const std::string start
                    = std::string("start_") + (c.command[0] == 's' ? "saving" : "config");
                const std::string stop
                    = std::string("stop_") + (c.command[0] == 's' ? "saving" : "config");
                if (calls.size() == 2)
                    EXPECT_EQ(calls, (std::vector<std::string> { "initialize", "cleanup" }));
                else
                    EXPECT_EQ(
                        calls, (std::vector<std::string> { "initialize", start, stop, "cleanup" }));
            }
            // The window's pixels and the copy the display shows, or the watchdog's thread and
            // the window's: after the start.
            EXPECT_GE(points, 2) << c.command << " " << c.addon;
        }
    }
}

struct HangCase {
    const char* command;
    const char* hangsIn; // HANGING_ADDON_IN
    const char* waitedFor; // as the line names it
    bool settingsWritten; // the window closes after the settings are safe; last in the table
};

const HangCase kHangs[] = {
    { "save", "stop_saving", "module_stop_saving", false },
    { "config", "stop_config", "module_stop_config", false },
    { "save", "cleanup", "module_cleanup", false },
    { "config", "view", "BWindow::Quit (deleting the add-on's views)", true },
};

TEST_F(SaverhostFaults, AStopThatHangsIsNamedAndEndsTheRunWithStatusThree)
{
    ASSERT_TRUE(ran_cleanly(Run(HangingRun("save"))));
    const std::string before = read_file(HangingSettings());
    ASSERT_FALSE(before.empty());

    // The case that writes the settings comes last, so the others all find the first run's.
    for (const HangCase& c : kHangs) {
        SCOPED_TRACE(c.hangsIn);

        auto started = Clock::now();
        ChildResult r = run_child(
            fDir.Path(), SAVERHOST, HangingRun(c.command), HangingEnv(c.hangsIn, "300"));
        double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        ASSERT_FALSE(r.timedOut) << "saverhost hung with the add-on";
        EXPECT_EQ(r.exitStatus, 3) << r.err;
        EXPECT_EQ(r.err,
            std::string("saverhost: ") + c.waitedFor
                + " did not return within 300 ms; giving up\n");
        EXPECT_GE(seconds, 0.3) << "gave up before the deadline";
        // Given up before the add-on handed settings over, the old file stays as it was; given up
        // in the window's close, the new settings are already written whole.
        BMessage settings;
        ASSERT_TRUE(read_settings(HangingSettings(), &settings));
        if (c.settingsWritten)
            EXPECT_EQ(number(settings, "runs"), 2);
        else
            EXPECT_EQ(read_file(HangingSettings()), before);
        EXPECT_TRUE(temporaries_of(fDir.Path(), "hanging.settings").empty());
    }
}

TEST_F(SaverhostFaults, ASlowStopWithinTheDeadlineEndsTheRunNormally)
{
    int32 runs = 0;
    for (const HangCase& c : kHangs) {
        SCOPED_TRACE(c.hangsIn);
        ChildResult r = Run(HangingRun(c.command),
            { { "HANGING_ADDON_IN", c.hangsIn }, { "HANGING_ADDON_FOR_MS", "150" } });
        ASSERT_TRUE(ran_cleanly(r));
        EXPECT_EQ(r.err, "");
        BMessage settings;
        ASSERT_TRUE(read_settings(HangingSettings(), &settings));
        EXPECT_EQ(number(settings, "runs"), ++runs);
    }
}

struct StartHangCase {
    const char* command;
    const char* hangsIn; // HANGING_ADDON_IN
    const char* waitedFor; // as the line names it
    int signal;
    // An option more, or null.
    const char* option;
};

const StartHangCase kStartHangs[] = {
    { "save", "load", "loading the add-on (dlopen)", SIGTERM, nullptr },
    { "save", "initialize", "module_initialize", SIGINT, nullptr },
    { "save", "start_saving", "module_start_saving", SIGTERM, nullptr },
    { "config", "start_config", "module_start_config", SIGINT, nullptr },
    // Not a call into the add-on: one of its threads keeps the window's lock from the loop, which
    // presents frames headless for --stats (without, it would never ask for the lock, and the
    // stop would be what hangs).
    { "save", "lock", "presenting a frame", SIGTERM, "--stats" },
};

// The thread that reads the signals is the one stuck in the add-on: the watchdog must end the run.
TEST_F(SaverhostFaults, ASignalDuringAStartThatHangsEndsTheRunWithStatusThree)
{
    ASSERT_TRUE(ran_cleanly(Run(HangingRun("save"))));
    const std::string before = read_file(HangingSettings());
    ASSERT_FALSE(before.empty());
    const std::string entered = fDir / "entered";

    for (const StartHangCase& c : kStartHangs) {
        SCOPED_TRACE(c.hangsIn);
        std::filesystem::remove(entered);
        ChildProcess child(fDir.Path());
        for (const auto& [name, value] : HangingEnv(c.hangsIn, "1000", entered))
            child.SetEnv(name, value);
        // No duration: only the signal or the watchdog can end it.
        std::vector<std::string> args { c.command, "--headless", "--settings", HangingSettings() };
        if (c.option != nullptr)
            args.push_back(c.option);
        args.push_back(HANGING_ADDON);
        ASSERT_TRUE(child.Start(SAVERHOST, args));
        ASSERT_TRUE(wait_for_file(entered));
        auto signalled = Clock::now();
        child.Signal(c.signal);
        ChildResult r = child.Wait(15);
        double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();

        ASSERT_FALSE(r.timedOut) << "the signal did not end a run stuck in the add-on";
        EXPECT_EQ(r.exitStatus, 3) << r.err;
        EXPECT_EQ(r.err,
            std::string("saverhost: ") + c.waitedFor + " did not return within 1 s; giving up\n");
        // The limit, with room for a slow machine.
        EXPECT_LT(seconds, 10);
        EXPECT_EQ(read_file(HangingSettings()), before);
    }
}

// A run stopped (SIGSTOP) during a slow stop for longer than the deadline is not a hang: once
// continued, it ends normally and writes its settings.
TEST_F(SaverhostFaults, TimeSpentStoppedDoesNotCountTowardsTheDeadline)
{
    const std::string entered = fDir / "entered";
    ChildProcess child(fDir.Path());
    auto env = HangingEnv("stop_saving", "1000", entered);
    env["HANGING_ADDON_FOR_MS"] = "300";
    for (const auto& [name, value] : env)
        child.SetEnv(name, value);
    ASSERT_TRUE(child.Start(SAVERHOST, HangingRun("save")));
    ASSERT_TRUE(wait_for_file(entered));
    child.Signal(SIGSTOP);
    // Stopped for twice the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    child.Signal(SIGCONT);
    ChildResult r = child.Wait();

    ASSERT_TRUE(ran_cleanly(r));
    EXPECT_EQ(r.err, "");
    BMessage settings;
    ASSERT_TRUE(read_settings(HangingSettings(), &settings));
    EXPECT_EQ(number(settings, "runs"), 1);
}

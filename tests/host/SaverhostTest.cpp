// saverhost run as a process, headless, with its settings in a temporary folder.
#include "SaverhostFixture.h"
#include "StopSignalEnd.h"
#include "WaitingChild.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr rgb_color kProbePaint = { 10, 200, 30, 255 };
constexpr rgb_color kPanelGrey = { 216, 216, 216, 255 };

// Red goes in the top byte and alpha in the lowest, so kPanelGrey becomes 0xD8D8D8FF. Each channel
// is widened to uint32 first, because shifting a promoted int by 24 could run into its sign bit.
int32 pack(rgb_color c)
{
    return int32((uint32(c.red) << 24) | (uint32(c.green) << 16) | (uint32(c.blue) << 8) | c.alpha);
}

// Walks the values stored under one name by index until the lookup fails, so a missing name gives
// an empty vector.
std::vector<std::string> strings_of(const BMessage& message, const char* name)
{
    std::vector<std::string> values;
    const char* value;
    for (int32 i = 0; message.FindString(name, i, &value) == B_OK; i++)
        values.push_back(value);
    return values;
}

// A missing field reads as false, the same as a stored false.
bool flag(const BMessage& message, const std::string& name)
{
    bool value = false;
    return message.FindBool(name.c_str(), &value) == B_OK && value;
}

// Finds the quoted key and reads the number behind it, or gives -1 when the key is absent. The 3
// skips the two quotes and the colon: for pixels_drawn, 12 letters long, the number starts 15
// characters on. std::stod stops at the comma or brace that follows.
double json_number(const std::string& line, const std::string& key)
{
    std::string::size_type at = line.find("\"" + key + "\":");
    if (at == std::string::npos)
        return -1;
    return std::stod(line.substr(at + key.size() + 3));
}

// Whether the settings file at `path` is an archive of the class `expected`.
::testing::AssertionResult settings_of_class(const std::string& path, const char* expected)
{
    BMessage settings;
    if (!read_settings(path, &settings))
        return ::testing::AssertionFailure() << path << " is not a settings message";
    const char* className = nullptr;
    if (settings.FindString("class", &className) != B_OK)
        return ::testing::AssertionFailure() << path << " names no class";
    if (std::string(className) != expected)
        return ::testing::AssertionFailure() << path << " is of class " << className;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Saverhost, CallsTheEntryPointsInTheHostsOrderAndKeepsTheSettings)
{
    ChildResult first = Run(ProbeRun("save", { "--size", "200x150" }));
    ASSERT_TRUE(ran_cleanly(first));
    EXPECT_EQ(first.err, "");

    EXPECT_TRUE(settings_of_class(Settings(), "HostProbe"));
    BMessage settings;
    ASSERT_TRUE(read_settings(Settings(), &settings));
    EXPECT_EQ(strings_of(settings, "calls"),
        (std::vector<std::string> { "initialize", "start_saving", "stop_saving", "cleanup" }));
    EXPECT_FALSE(flag(settings, "had_settings"));
    EXPECT_EQ(number(settings, "runs"), 1);
    // At the start: a top view filling a window that shows, the lock not held across the call.
    EXPECT_TRUE(flag(settings, "start_saving_in_window"));
    EXPECT_TRUE(flag(settings, "start_saving_window_shown"));
    EXPECT_TRUE(flag(settings, "start_saving_is_top_view"));
    EXPECT_FALSE(flag(settings, "start_saving_host_held_lock"));
    EXPECT_FALSE(flag(settings, "stop_saving_host_held_lock"));
    EXPECT_EQ(number(settings, "start_saving_width"), 200);
    EXPECT_EQ(number(settings, "start_saving_height"), 150);
    EXPECT_EQ(number(settings, "start_saving_resizing_mode"), 0x1234);

    // The next run gets them back, and replaces them.
    ASSERT_TRUE(ran_cleanly(Run(ProbeRun("save"))));
    ASSERT_TRUE(read_settings(Settings(), &settings));
    EXPECT_TRUE(flag(settings, "had_settings"));
    EXPECT_EQ(number(settings, "runs"), 2);
    EXPECT_EQ(number(settings, "start_saving_width"), 640) << "headless default";
    EXPECT_EQ(number(settings, "start_saving_height"), 480);
}

TEST_F(Saverhost, ConfigGivesAGreyPanelViewAndItsOwnPairOfCalls)
{
    std::string snapshot = fDir / "shots/config.png";
    ChildResult r = Run(ProbeRun("config", { "--size", "120x90", "--snapshot", snapshot }));
    ASSERT_TRUE(ran_cleanly(r));

    BMessage settings;
    ASSERT_TRUE(read_settings(Settings(), &settings));
    EXPECT_EQ(strings_of(settings, "calls"),
        (std::vector<std::string> { "initialize", "start_config", "stop_config", "cleanup" }));
    EXPECT_EQ(number(settings, "start_config_view_color"), pack(kPanelGrey));
    EXPECT_FALSE(flag(settings, "start_config_host_held_lock"));
    EXPECT_FALSE(flag(settings, "stop_config_host_held_lock"));

    Image image = Image::Read(snapshot);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.width, 120);
    EXPECT_EQ(image.height, 90);
    EXPECT_EQ(image.At(0, 0), kPanelGrey) << "the probe leaves an 8-pixel border";
    EXPECT_EQ(image.At(60, 45), kProbePaint);
}

TEST_F(Saverhost, SnapshotIsAnRgbPngOfTheWindowsPixels)
{
    std::string snapshot = fDir / "saver.png";
    ASSERT_TRUE(ran_cleanly(Run(ProbeRun("save", { "--size", "64x48", "--snapshot", snapshot }))));
    Image image = Image::Read(snapshot);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.colorType, 2);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(image.At(8, 8), kProbePaint);
    EXPECT_EQ(image.At(55, 39), kProbePaint);
}

TEST_F(Saverhost, RecordsNumberedFramesOfTheWindowsSize)
{
    std::string frames = fDir / "frames";
    ASSERT_TRUE(ran_cleanly(Run(
        ProbeRun("save", { "--size", "32x24", "--record", frames, "--record-interval", "50" }))));
    std::vector<std::string> names = list_folder(frames);
    ASSERT_GE(names.size(), 2u);
    EXPECT_LE(names.size(), 12u);
    for (size_t i = 0; i < names.size(); i++) {
        char expected[32];
        std::snprintf(expected, sizeof(expected), "frame-%06zu.png", i);
        EXPECT_EQ(names[i], expected);
        Image image = Image::Read(frames + "/" + names[i]);
        EXPECT_TRUE(!image.IsEmpty() && image.width == 32 && image.height == 24) << names[i];
    }
}

// A recording killed between naming a frame's temporary and the rename left it behind; the next
// recording into the folder removes those of processes that are gone, and nothing else.
TEST_F(Saverhost, ARecordingRemovesTheStaleTemporariesOfFramesOnly)
{
    const pid_t gone = WaitingChild::EndedPid();
    ASSERT_GT(gone, 0);
    WaitingChild alive;
    const std::string frames = fDir / "frames";
    std::filesystem::create_directory(frames);
    const std::string gonePid = std::to_string(gone);
    const std::vector<std::string> stale { ".frame-000002.png.tmp." + gonePid,
        ".frame-001234.png.tmp." + gonePid };
    // A running process's, and names saverhost does not write, with the number of one gone.
    const std::vector<std::string> kept { ".frame-000002.png.tmp." + std::to_string(alive.Pid()),
        ".frame-000002.png.tmp.0" + gonePid, ".frame-2.png.tmp." + gonePid,
        ".notes.txt.tmp." + gonePid, "frame-000002.png.tmp." + gonePid };
    for (const std::vector<std::string>* names : { &stale, &kept })
        for (const std::string& name : *names)
            write_file(frames + "/" + name, "left");

    ChildResult r = Run(ProbeRun("save", { "--size", "32x24", "--record", frames }));
    ASSERT_TRUE(ran_cleanly(r));
    std::set<std::string> left;
    for (const std::string& name : list_folder(frames))
        if (name.rfind("frame-", 0) != 0 || name.find(".tmp.") != std::string::npos)
            left.insert(name);
    EXPECT_EQ(left, std::set<std::string>(kept.begin(), kept.end()));
    EXPECT_TRUE(file_exists(frames + "/frame-000000.png"));
}

// Settings that cannot be read are no reason to fail the run: it goes on as if there were none,
// and its own settings take the place of the garbage.
TEST_F(Saverhost, GarbageSettingsAreIgnoredWithOneLineAndReplaced)
{
    write_file(Settings(), "garbage, not a flattened message");
    ChildResult r = Run(ProbeRun("save"));
    ASSERT_TRUE(ran_cleanly(r));
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    // The one line has to name the file, so that the user knows which settings were dropped.
    EXPECT_NE(r.err.find(Settings()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ignored"), std::string::npos) << r.err;

    BMessage settings;
    ASSERT_TRUE(read_settings(Settings(), &settings));
    EXPECT_FALSE(flag(settings, "had_settings"));
    // A count of 1 shows that the add-on started afresh.
    EXPECT_EQ(number(settings, "runs"), 1);
}

TEST_F(Saverhost, DefaultSettingsLiveUnderXdgConfigHomeNamedAfterTheAddon)
{
    // ProbeRun is not used here, since it passes --settings and would hide the default path. The
    // file's name is that of the add-on with .settings added, the .so kept.
    ChildResult r = Run({ "save", "--headless", "--duration", "0.1", HOST_PROBE });
    ASSERT_TRUE(ran_cleanly(r));
    std::string expected = fDir / "config/saverhost/HostProbe.so.settings";
    BMessage settings;
    EXPECT_TRUE(read_settings(expected, &settings));

    // With XDG_CONFIG_HOME unset, under ~/.config.
    r = Run({ "save", "--headless", "--duration", "0", HOST_PROBE },
        { { "XDG_CONFIG_HOME", std::nullopt } });
    // Even a run of no length writes its settings, so a duration of 0 is enough to see where they
    // go.
    ASSERT_TRUE(ran_cleanly(r));
    EXPECT_TRUE(read_settings(fDir / "home/.config/saverhost/HostProbe.so.settings", &settings));
}

// An add-on that hands back nothing at clean-up must not cost the user the settings of an earlier
// run.
TEST_F(Saverhost, CleanupWithNothingKeepsTheOldFile)
{
    ASSERT_TRUE(ran_cleanly(Run(ProbeRun("save"))));
    std::string before = read_file(Settings());
    // Without this, an empty file before and after would pass as a file that was kept.
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(ran_cleanly(Run(ProbeRun("save"), { { "HOST_PROBE_CLEANUP_NOTHING", "1" } })));
    // Bytes are compared and not fields, so a file written anew with another run count would be
    // noticed.
    EXPECT_EQ(read_file(Settings()), before);
}

TEST_F(Saverhost, AFailedSettingsWriteSaysSoExitsOneAndKeepsTheOldFile)
{
    ASSERT_TRUE(ran_cleanly(Run(ProbeRun("save"))));
    std::string before = read_file(Settings());

    // The child is built by hand because Run has no way to set a file-size limit. Env still
    // supplies the same environment as the other tests.
    ChildProcess child(fDir.Path());
    for (auto& [name, value] : Env({ { "HOST_PROBE_PAD", "20000" } }))
        child.SetEnv(name, value);
    // The padding of 20000 asked of the probe is far above this limit, so the new settings cannot
    // be written whole. A size limit also stops root, which file permissions would not.
    child.LimitFileSize(4096);
    ASSERT_TRUE(child.Start(SAVERHOST, ProbeRun("save")));
    ChildResult r = child.Wait();
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(Settings()), before);
    // A temporary is looked for by the start of its name, a dot and the settings file's name,
    // since what follows differs from run to run.
    for (const std::string& name : list_folder(fDir.Path()))
        EXPECT_EQ(name.find(".probe.settings."), std::string::npos) << "temporary left: " << name;

    // A folder that cannot be made is the same kind of failure.
    write_file(fDir / "plain", "x");
    // The path runs through a regular file, so its folder cannot be made, whoever runs the test.
    r = Run({ "save", "--headless", "--duration", "0", "--settings", fDir / "plain/s.settings",
        HOST_PROBE });
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
}

// These runs have no --duration, so it is the signal that ends them. A stop by signal must take
// the same way out as a timed one: the add-on is cleaned up, its settings are written and the
// objects are reported.
TEST_F(Saverhost, TermAndIntEndARunCleanlyAndWriteTheSettings)
{
    for (int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        // Both files are removed before each round. A settings file left by SIGTERM would pass for
        // one written on SIGINT.
        std::filesystem::remove(Settings());
        std::string ready = fDir / "ready";
        // A ready file left from the round before would end the wait at once, and the signal could
        // come before the probe has started.
        std::filesystem::remove(ready);

        ChildProcess child(fDir.Path());
        for (auto& [name, value] : Env({ { "HOST_PROBE_READY", ready } }))
            child.SetEnv(name, value);
        ASSERT_TRUE(child.Start(SAVERHOST,
            { "save", "--headless", "--settings", Settings(), "--objects", HOST_PROBE }));
        // The probe says when it has painted, so the signal comes in the middle of the run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls with a limit, so that a probe that never paints fails the assertion below and does
        // not hang the test.
        while (!file_exists(ready) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(file_exists(ready));
        child.Signal(signal);
        ChildResult r = child.Wait();
        ASSERT_TRUE(ended_cleanly_on(r, signal));

        BMessage settings;
        ASSERT_TRUE(read_settings(Settings(), &settings));
        // Clean-up as the last call shows that the signal did not cut the add-on's shutdown short.
        EXPECT_EQ(strings_of(settings, "calls").back(), "cleanup");
        EXPECT_EQ(r.out, "{\"threads\":[],\"semaphores\":[]}\n");
    }
}

TEST_F(Saverhost, StatsAndObjectsAreOneJsonLineEach)
{
    ChildResult r = Run(ProbeRun("save", { "--stats", "--objects" }));
    ASSERT_TRUE(ran_cleanly(r));
    ASSERT_EQ(count_lines(r.out), 2) << r.out;
    // Split at the first newline: stats loses its newline, so that its last character can be
    // compared with the brace, while objects keeps its own, which the comparison at the end
    // includes.
    std::string stats = r.out.substr(0, r.out.find('\n'));
    std::string objects = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(stats.front(), '{');
    EXPECT_EQ(stats.back(), '}');
    for (const char* key : { "seconds", "pixels_drawn", "lock_acquisitions", "frames_presented",
             "messages_delivered" })
        EXPECT_NE(stats.find(std::string("\"") + key + "\":"), std::string::npos) << key;
    // The comma belongs to the search: without it, a value such as 0.5 would be taken for zero.
    EXPECT_EQ(stats.find("\"pixels_drawn\":0,"), std::string::npos) << "the probe paints";
    EXPECT_EQ(stats.find("\"frames_presented\":0,"), std::string::npos) << stats;
    double seconds = json_number(stats, "seconds");
    // ProbeRun asks for 0.3 s, so less would mean that the run ended early. The upper bound is
    // loose, for slow machines.
    EXPECT_GE(seconds, 0.3);
    EXPECT_LT(seconds, 10.0);
    // Headless presents at 60 Hz: a loop that forgot to wait would present thousands.
    double frames = json_number(stats, "frames_presented");
    EXPECT_GE(frames, 1);
    // The limit follows the measured time and not the one asked for: 0.3 s allows 0.3 * 60 + 5 =
    // 23 frames, and a run that took longer is allowed more.
    EXPECT_LE(frames, seconds * 60 + 5);
    // A clean stop leaves no thread and no semaphore of the platform's.
    EXPECT_EQ(objects, "{\"threads\":[],\"semaphores\":[]}\n");
}

// Unloading an add-on takes away the code its threads are running, so a thread that outlives the
// stop must keep the add-on loaded. The run still counts as a success; it says so on stderr and
// lists the thread.
TEST_F(Saverhost, AThreadLeftRunningKeepsTheAddonLoadedAndIsListed)
{
    ChildResult r = Run(ProbeRun("save", { "--objects" }), { { "HOST_PROBE_LEAK", "1" } });
    ASSERT_TRUE(ran_cleanly(r));
    EXPECT_NE(r.err.find("still running"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\"name\":\"ProbePainter\""), std::string::npos) << r.out;
}

TEST_F(Saverhost, AddonsThatCannotBeLoadedAreOneLineAndStatusOne)
{
    write_file(fDir / "text.so", "just some text\n");
    std::filesystem::create_directory(fDir / "folder.so");
    // says is a piece of text that the error line must contain, so that the user can tell what was
    // wrong with which add-on.
    struct Case {
        std::string addon;
        std::string says;
    };
    // In order: a path with no file, a file that is not a library, a folder, a library without one
    // of the needed entry points, and a bare name that no search finds.
    const Case cases[] = {
        { fDir / "nope.so", "nope.so" },
        { fDir / "text.so", "text.so" },
        { fDir / "folder.so", "folder" },
        { MISSING_EXPORT, "module_stop_config" },
        { "NoSuchAddonAnywhere", "NoSuchAddonAnywhere" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addon);
        for (const char* command : { "save", "config", "info" }) {
            SCOPED_TRACE(command);
            // info reads the file without loading it: only a missing file is its failure here.
            if (std::string(command) == "info" && c.says != "nope.so"
                && c.says != "NoSuchAddonAnywhere")
                continue;
            // info is given the add-on alone; the run options are added for save and config.
            std::vector<std::string> args { command };
            if (std::string(command) != "info") {
                args.insert(
                    args.end(), { "--headless", "--duration", "0", "--settings", Settings() });
            }
            args.push_back(c.addon);
            ChildResult r = Run(args);
            EXPECT_EQ(r.exitStatus, 1) << r.err;
            EXPECT_EQ(count_lines(r.err), 1) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            // An add-on that never ran must not leave a settings file behind.
            EXPECT_FALSE(file_exists(Settings()));
        }
    }
}

// Status 2 is for a command line that makes no sense, against 1 for a run that failed. HOST_PROBE
// is a good add-on, so where it is given, the options are what gets refused.
TEST_F(Saverhost, BadOptionsGiveOneLineAHintAndStatusTwo)
{
    // The word nan needs its own case: number parsers such as strtod accept it, and every ordering
    // comparison with it is false, so a plain test for less than zero would let it through.
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "dance" },
        { "save", "--size", "0x0", HOST_PROBE },
        { "save", "--size", "20000x10", HOST_PROBE },
        { "save", "--duration", "-1", HOST_PROBE },
        { "save", "--duration", "nan", HOST_PROBE },
        { "save", "--record", "d", "--record-interval", "0", HOST_PROBE },
        { "save", "--bogus", HOST_PROBE },
        { "config", "--icons", "d", HOST_PROBE },
        { "save", HOST_PROBE, HOST_PROBE },
        { "save", "-root", "--headless", HOST_PROBE },
        { "--version", "extra" },
        { "save", "--pace", "-2", HOST_PROBE },
        { "config", "--pace", "slow", HOST_PROBE },
    };
    for (const auto& args : cases) {
        // The case without arguments has no last element, and back() on an empty vector is
        // undefined.
        SCOPED_TRACE(args.empty() ? "(none)" : args.back());
        ChildResult r = Run(args);
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        // The reason, and where to read more; not the whole usage, which would bury the reason.
        EXPECT_EQ(count_lines(r.err), 2) << r.err;
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(r.err.rfind("saverhost: ", 0), 0u) << r.err;
        // The newline in the search pins the hint to the start of the second line, after the
        // reason.
        EXPECT_NE(r.err.find("\nTry 'saverhost --help'"), std::string::npos) << r.err;
    }

    // Help and version are answers and not errors, so they go to stdout with status 0.
    ChildResult help = Run({ "--help" });
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("saverhost save"), std::string::npos);
    ChildResult version = Run({ "--version" });
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out.rfind("saverhost ", 0), 0u) << version.out;
}

// The framework's plainest add-on: default saver, default panel, base archive.
TEST_F(Saverhost, RunsTheFrameworksTestModule)
{
    if (std::string(TEST_MODULE).empty())
        GTEST_SKIP() << "TestModule.so is not built";
    for (const char* command : { "save", "config", "save" }) {
        SCOPED_TRACE(command);
        ChildResult r = Run({ command, "--headless", "--duration", "0.3", "--settings", Settings(),
            "--objects", TEST_MODULE });
        ASSERT_TRUE(ran_cleanly(r));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "{\"threads\":[],\"semaphores\":[]}\n");
        EXPECT_TRUE(settings_of_class(Settings(), "TestModule"));
    }
}

TEST_F(Saverhost, RunsOrrenKorve)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    for (const char* command : { "save", "config" }) {
        SCOPED_TRACE(command);
        std::string snapshot = fDir / (std::string(command) + ".png");
        ChildResult r = Run({ command, "--headless", "--duration", "0.4", "--size", "160x120",
            "--settings", Settings(), "--snapshot", snapshot, "--objects", ORREN_KORVE });
        ASSERT_TRUE(ran_cleanly(r));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "{\"threads\":[],\"semaphores\":[]}\n");
        Image image = Image::Read(snapshot);
        ASSERT_FALSE(image.IsEmpty());
        int coloured = 0;
        for (int y = 0; y < image.height; y++) {
            for (int x = 0; x < image.width; x++)
                coloured += image.At(x, y) != make_color(0, 0, 0);
        }
        EXPECT_GT(coloured, 0) << "the saver painted something";
        EXPECT_TRUE(settings_of_class(Settings(), "OrrenKorve"));
    }
}

// Savers started together, as --all-monitors starts one a monitor, seed from the same second;
// each is told its index and draws a picture of its own. The first picture's left part, painted
// at the pace, is compared.
TEST_F(Saverhost, SaversStartedTogetherDrawPicturesOfTheirOwn)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    std::vector<std::unique_ptr<ChildProcess>> savers;
    for (const char* index : { "0", "1" }) {
        auto saver = std::make_unique<ChildProcess>(fDir.Path());
        for (const auto& [name, value] : Env({ { "SAVERHOST_SAVER_INDEX", index } }))
            saver->SetEnv(name, value);
        ASSERT_TRUE(saver->Start(SAVERHOST,
            { "save", "--headless", "--duration", "1.5", "--pace", "3", "--size", "120x90",
                "--settings", fDir / (std::string("saver-") + index + ".settings"), "--snapshot",
                fDir / (std::string("saver-") + index + ".png"), ORREN_KORVE }));
        savers.push_back(std::move(saver));
    }
    for (auto& saver : savers)
        EXPECT_TRUE(ran_cleanly(saver->Wait(30)));
    Image first = Image::Read(fDir / "saver-0.png");
    Image second = Image::Read(fDir / "saver-1.png");
    ASSERT_TRUE(!first.IsEmpty() && !second.IsEmpty());
    // Columns 8 to 15: painted within half a second of the start, at 40 columns a second.
    int differing = 0;
    for (int y = 0; y < 90; y++) {
        for (int x = 8; x < 16; x++)
            differing += first.At(x, y) != second.At(x, y);
    }
    EXPECT_GT(differing, 0) << "both savers drew the same picture";
}

// What xscreensaver's programs are given and saverhost has no use for is taken, and said so.
TEST_F(Saverhost, XscreensaverOptionsWithoutEffectAreTakenAndSaidSo)
{
    // -delay and -visual are followed by a value, -install and -mono are not. A value not taken
    // along with its option would be left over as an argument of its own.
    ChildResult r
        = Run(ProbeRun("save", { "-delay", "20000", "-install", "-visual", "TrueColor", "-mono" }));
    EXPECT_TRUE(ran_cleanly(r));
    for (const char* option : { "-delay", "-install", "-visual", "-mono" })
        EXPECT_NE(
            r.err.find(std::string("saverhost: ") + option + " has no effect"), std::string::npos)
            << r.err;
    // The settings file shows that the run went through to its end despite these options.
    EXPECT_TRUE(file_exists(Settings()));
}

// The pace holds a picture to its sweep time; --pace 0 draws as fast as the machine can. The
// final size and the CPU time are in the stats.
TEST_F(Saverhost, ThePaceHoldsThePictureAndZeroLetsItRun)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    constexpr double kPixels = 160 * 120;
    // Runs the add-on for half a second with the given pace options, or the default pace when
    // there are none, and returns the pixels drawn; the CPU time goes out through cpu.
    auto pixels_drawn = [&](const std::vector<std::string>& pace, double* cpu) {
        std::vector<std::string> args { "save", "--headless", "--duration", "0.5", "--size",
            "160x120", "--settings", Settings(), "--stats" };
        args.insert(args.end(), pace.begin(), pace.end());
        args.push_back(ORREN_KORVE);
        ChildResult r = Run(args);
        EXPECT_TRUE(ran_cleanly(r));
        EXPECT_NE(r.out.find("\"width\":160,\"height\":120"), std::string::npos) << r.out;
        *cpu = json_number(r.out, "cpu_seconds");
        return json_number(r.out, "pixels_drawn");
    };
    double cpu = -1;
    // Two seconds a sweep: a quarter of a picture in half a second, and more than nothing.
    const double paced = pixels_drawn({ "--pace", "2" }, &cpu);
    EXPECT_GT(paced, 0);
    // A quarter of the 19200 pixels is 4800. The limit of 0.6, or 11520, leaves room for a run
    // that lasts longer than asked, yet stays below a full picture.
    EXPECT_LT(paced, 0.6 * kPixels);
    // json_number gives -1 for a missing key, so this also checks that the stats have the CPU
    // time.
    EXPECT_GE(cpu, 0);
    EXPECT_LT(cpu, 10);
    // The default is slower still.
    EXPECT_LT(pixels_drawn({}, &cpu), 0.6 * kPixels);
    // Unpaced, a picture of this size takes milliseconds.
    EXPECT_GT(pixels_drawn({ "--pace", "0" }, &cpu), 3 * kPixels);
}

// Headless presenting copies only what changed: nothing at all for an add-on that draws nothing,
// and no frames for it either once its first is shown (not one a frame interval); a narrow band a
// frame for the paced sweep.
TEST_F(Saverhost, PresentingCopiesOnlyWhatChanged)
{
    if (std::string(TEST_MODULE).empty() || std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "the add-ons are not built";
    constexpr double kArea = 320 * 240;
    auto uploads = [&](const char* addon, double* frames, double* pixels) {
        ChildResult r = Run({ "save", "--headless", "--duration", "0.6", "--size", "320x240",
            "--pace", "2", "--settings", Settings(), "--stats", addon });
        EXPECT_TRUE(ran_cleanly(r));
        *frames = json_number(r.out, "frames_uploaded");
        *pixels = json_number(r.out, "pixels_uploaded");
        return json_number(r.out, "frames_presented");
    };
    double frames = 0, pixels = 0;
    // 0.6 s at 60 a second would be 36.
    EXPECT_LE(uploads(TEST_MODULE, &frames, &pixels), 3);
    // Only the first frame, with the view's background.
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(pixels, kArea);

    // A frame a step of the sweep, which moves on 30 times a second: about 18, fewer on a slow
    // build, but more than the one of a still picture.
    EXPECT_GE(uploads(ORREN_KORVE, &frames, &pixels), 5);
    EXPECT_GE(frames, 5);
    // A picture sweeps in 2 s, so a frame sends a few columns, not the window.
    EXPECT_LT((pixels - kArea) / (frames - 1), 0.1 * kArea);
}

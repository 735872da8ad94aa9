// Every file saverhost and its resource compiler write (the settings, the snapshot, recorded
// frames, `info --icons` and the compiler's output) under one rule: only a regular file is
// replaced, a symbolic link is followed only when it is the user's or root's, nothing is written
// into another user's folder, and what is refused is refused before the run, in one line.
#include "SaverhostFixture.h"

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Output {
    const char* what; // as the refusal names its folder
    const char* name; // the file's name in its folder
    const char* program; // the line's prefix
};

const Output kOutputs[] = {
    { "settings", "probe.settings", "saverhost" },
    { "snapshot", "shot.png", "saverhost" },
    { "recording", "frame-000000.png", "saverhost" },
    { "icon", "STD_ICON-large.png", "saverhost info" },
    { "output", "out.rsrc", "saver_rescomp" },
};

std::string user_name(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

// The type of the file system that holds `folder` ("proc"), as the mount table names it: that of
// the mount at the folder or the closest folder above it, the last listed there.
std::string file_system_of(const std::string& folder)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string type;
    std::string::size_type closest = 0;
    // "28 32 0:9 / /dev rw,relatime - devtmpfs devtmpfs rw,size=..."
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        const std::string::size_type dash = line.find(" - ");
        const bool above = folder.rfind(point, 0) == 0
            && (point == "/" || folder.size() == point.size() || folder[point.size()] == '/');
        if (above && dash != std::string::npos && point.size() >= closest) {
            closest = point.size();
            type = line.substr(dash + 3, line.find(' ', dash + 3) - dash - 3);
        }
    }
    return type;
}

mode_t type_of(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

class OutputPaths : public Saverhost {
protected:
    void SetUp() override
    {
        if (std::string(ORREN_KORVE).empty())
            GTEST_SKIP() << "OrrenKorve.so is not built";
        write_file(fDir / "in.r", "string \"BEOS:APP_SIG\" 'MIMS' 1 \"application/x-test\";\n");
    }

    // Runs what writes `file` (in its folder) as `output`; the add-on's first paint makes Ready().
    ChildResult Write(const Output& output, const std::string& file)
    {
        const std::string what = output.what;
        const std::string folder = std::filesystem::path(file).parent_path().string();
        const std::map<std::string, std::optional<std::string>> ready { { "HOST_PROBE_READY",
            Ready() } };
        if (what == "settings")
            return Run(
                { "save", "--headless", "--duration", "0.2", "--settings", file, HOST_PROBE },
                ready);
        if (what == "snapshot")
            return Run(ProbeRun("save", { "--duration", "0.2", "--snapshot", file }), ready);
        if (what == "recording")
            return Run(ProbeRun("save", { "--duration", "0.2", "--record", folder }), ready);
        if (what == "icon")
            return Run({ "info", "--icons", folder, ORREN_KORVE });
        return run_child(fDir.Path(), RESCOMP, { fDir / "in.r", file }, Env());
    }

    std::string Ready() const { return fDir / "ready"; }

    // What a refusal must look like: one line, status 1, before the add-on ran or anything was
    // printed.
    void ExpectRefused(const ChildResult& r, const std::string& says)
    {
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(file_exists(Ready())) << "the add-on ran";
        std::filesystem::remove(Ready());
    }
};

} // namespace

// As root, a run that replaced /dev/null or /dev/full with a picture would break the machine.
TEST_F(OutputPaths, WhatIsNotARegularFileIsRefusedBeforeTheRunAndStaysAsItWas)
{
    const struct {
        const char* what;
        mode_t type;
    } kinds[] = {
        { "fifo", S_IFIFO }, { "folder", S_IFDIR }, { "device", S_IFCHR },
        { "link", S_IFLNK }, // to a FIFO
    };
    for (const Output& output : kOutputs) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(output.what) + " at a " + kind.what);
            const std::string folder = fDir / (std::string(output.what) + "-" + kind.what);
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            const std::string file = folder + "/" + output.name;
            if (kind.type == S_IFLNK) {
                ASSERT_TRUE(make_special_file(S_IFIFO, folder + "/fifo"));
                std::filesystem::create_symlink("fifo", file);
            } else if (!make_special_file(kind.type, file)) {
                continue; // a device node needs the privilege
            }
            ExpectRefused(Write(output, file), file);
            EXPECT_EQ(type_of(file), kind.type) << "replaced";
        }
    }
}

// The kernel's file systems hold its state, not files: a file written there would act on the
// machine, or fail at the end of the run with the run's work lost. Refused before the run, also
// where the file already exists (a settings file that is a sysfs attribute).
TEST_F(OutputPaths, AFolderOnAFileSystemOfTheKernelsIsRefusedBeforeTheRun)
{
    const struct {
        const char* folder;
        const char* system;
    } places[] = {
        { "/proc", "proc" },
        { "/proc/sys", "proc" },
        { "/sys", "sysfs" },
        { "/sys/kernel", "sysfs" },
        { "/dev/pts", "devpts" },
        { "/dev", "devtmpfs" },
        { "/sys/fs/cgroup", "cgroup2" },
    };
    int checked = 0;
    for (const auto& place : places) {
        // Only where the machine has that file system there (a container's /dev may be a tmpfs).
        if (file_system_of(place.folder) != place.system)
            continue;
        checked++;
        for (const Output& output : kOutputs) {
            SCOPED_TRACE(std::string(output.what) + " in " + place.folder);
            const std::string file = std::string(place.folder) + "/" + output.name;
            ASSERT_EQ(type_of(file), 0u) << "in the way";
            ExpectRefused(Write(output, file),
                "cannot write " + file + ": " + place.folder + " is on the kernel's " + place.system
                    + ", not a file system for files");
            // Where a regular file could be made after all (a devtmpfs), none is left behind.
            for (const auto& entry : std::filesystem::directory_iterator(place.folder)) {
                const std::string name = entry.path().filename();
                if ((name == output.name || name.rfind("frame-", 0) == 0
                        || name.rfind("STD_ICON-", 0) == 0)
                    && type_of(entry.path()) == S_IFREG) {
                    ADD_FAILURE() << "written: " << entry.path();
                    std::filesystem::remove(entry.path());
                }
            }
        }
    }
    EXPECT_GE(checked, 2) << "neither /proc nor /sys is mounted";
    // An attribute of the kernel's that is a regular file, as settings.
    const std::string attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
    if (file_exists(attribute)) {
        const std::string before = read_file(attribute);
        ExpectRefused(Write(kOutputs[0], attribute),
            "/sys/kernel/mm/transparent_hugepage is on the kernel's sysfs");
        EXPECT_EQ(read_file(attribute), before);
    }
}

// The settings' rule: the user's own link is followed, and what it points to is replaced.
TEST_F(OutputPaths, TheUsersOwnLinkIsFollowedAndWhatItPointsToReplaced)
{
    for (const Output& output : kOutputs) {
        SCOPED_TRACE(output.what);
        const std::string folder = fDir / output.what;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        write_file(folder + "/real", "old");
        const std::string file = folder + "/" + output.name;
        std::filesystem::create_symlink("real", file);
        ChildResult r = Write(output, file);
        ASSERT_TRUE(ran_cleanly(r));
        EXPECT_EQ(type_of(file), mode_t(S_IFLNK));
        EXPECT_NE(read_file(folder + "/real"), "old");
        EXPECT_NE(read_file(folder + "/real"), "");
        std::filesystem::remove(Ready());
    }
}

// `sudo` keeps HOME: a folder of another user's then holds the files root writes. That user may
// plant links there, or swap the folder for one, so nothing is written there, and no link of
// theirs is followed anywhere on the way.
TEST_F(OutputPaths, AnotherUsersFolderOrLinkIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const uid_t other = 65534;
    const std::string victim = fDir / "victim";
    write_file(victim, "precious");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(mkdir((fDir / "mine").c_str(), 0755), 0);
    for (const Output& output : kOutputs) {
        SCOPED_TRACE(output.what);
        const std::string what = output.what;
        const std::string theirs = fDir / ("theirs-" + what);
        ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
        ASSERT_EQ(chown(theirs.c_str(), other, other), 0);
        ExpectRefused(Write(output, theirs + "/" + output.name),
            std::string(output.program) + ": " + what + " folder " + theirs + " is owned by "
                + user_name(other) + "; refusing to write there as " + user_name(0) + "\n");

        // Their link to the victim, in their folder and in ours.
        for (const std::string& folder : { theirs, fDir / "mine" }) {
            const std::string link = folder + "/" + output.name;
            std::filesystem::create_symlink(victim, link);
            ASSERT_EQ(lchown(link.c_str(), other, other), 0);
            ExpectRefused(Write(output, link), link);
            std::filesystem::remove(link);
        }
        // Their link to a folder, on the way to the file.
        const std::string via = fDir / ("via-" + what);
        std::filesystem::create_symlink(fDir / "mine", via);
        ASSERT_EQ(lchown(via.c_str(), other, other), 0);
        ExpectRefused(Write(output, via + "/" + output.name), via);
        EXPECT_EQ(read_file(victim), "precious");
        EXPECT_EQ(list_folder(fDir / "mine"), std::vector<std::string> {});
    }
}

// The default settings path under a HOME or XDG_CONFIG_HOME of another user's, as `sudo` leaves
// them: a link planted at the settings' name must not reach root's files.
TEST_F(OutputPaths, DefaultSettingsInAnotherUsersHomeAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const uid_t other = 65534;
    const std::string victim = fDir / "victim";
    write_file(victim, "precious");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    const std::string home = fDir / "home-theirs";
    const std::string settings = home + "/.config/saverhost";
    std::filesystem::create_directories(settings);
    for (const std::string& folder : { home, home + "/.config", settings })
        ASSERT_EQ(chown(folder.c_str(), other, other), 0);
    const std::string link = settings + "/HostProbe.so.settings";
    std::filesystem::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), other, other), 0);

    // And one where the settings folder is still to be made: not there either.
    const std::string bare = fDir / "config-theirs";
    ASSERT_EQ(mkdir(bare.c_str(), 0755), 0);
    ASSERT_EQ(chown(bare.c_str(), other, other), 0);

    const std::vector<std::string> args { "save", "--headless", "--duration", "0.2", HOST_PROBE };
    for (const auto& env : {
             Env({ { "HOME", home }, { "XDG_CONFIG_HOME", std::nullopt } }),
             Env({ { "XDG_CONFIG_HOME", home + "/.config" } }),
             Env({ { "XDG_CONFIG_HOME", bare } }),
         }) {
        ChildResult r = run_child(fDir.Path(), SAVERHOST, args, env);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("refusing"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(victim), "precious");
        EXPECT_EQ(type_of(link), mode_t(S_IFLNK));
    }
    EXPECT_EQ(list_folder(bare), std::vector<std::string> {});
}

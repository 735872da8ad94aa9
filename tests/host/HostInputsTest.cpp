// saverhost given what an attacker or an accident gives it: add-on files cut short or built for
// another machine, settings paths that are not regular files or end in a slash, an unwritable
// settings folder, an add-on that hands back garbage, a system without /proc, a snapshot that
// cannot be written, and libraries planted in the current folder.
#include "SaverhostFixture.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The end of the loadable segments' file ranges: a file cut before it leaves the loader short.
uint64_t loaded_end(const std::string& bytes)
{
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    uint64_t end = 0;
    for (int i = 0; i < header.e_phnum; i++) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + size_t(i) * header.e_phentsize,
            sizeof(segment));
        if (segment.p_type == PT_LOAD)
            end = std::max(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

// Every entry of the DT_RUNPATH and DT_RPATH of a 64-bit ELF file; nothing for other files.
std::vector<std::string> search_paths(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    auto read_at = [&](uint64_t offset, void* buffer, size_t size) {
        in.seekg(std::streamoff(offset));
        in.read(static_cast<char*>(buffer), std::streamsize(size));
        return bool(in);
    };
    Elf64_Ehdr header;
    if (!read_at(0, &header, sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (sections.empty()
        || !read_at(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return {};
    std::vector<std::string> entries;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        std::string table(strings.sh_size, '\0');
        std::vector<Elf64_Dyn> dynamic(section.sh_size / sizeof(Elf64_Dyn));
        if (!read_at(strings.sh_offset, table.data(), table.size())
            || !read_at(section.sh_offset, dynamic.data(), dynamic.size() * sizeof(Elf64_Dyn)))
            return { "<unreadable dynamic section>" };
        for (const Elf64_Dyn& entry : dynamic) {
            if ((entry.d_tag != DT_RUNPATH && entry.d_tag != DT_RPATH)
                || entry.d_un.d_val >= table.size())
                continue;
            // Split on ':' keeping empty entries, which the loader reads as the current folder.
            std::string list = table.c_str() + entry.d_un.d_val;
            std::string::size_type start = 0;
            for (;;) {
                std::string::size_type colon = list.find(':', start);
                entries.push_back(list.substr(start, colon - start));
                if (colon == std::string::npos)
                    break;
                start = colon + 1;
            }
        }
    }
    return entries;
}

// Every ELF file under `folder` whose search path has an entry the current folder can reach: an
// empty one, or one that is neither absolute nor from $ORIGIN.
std::vector<std::string> binaries_that_search_the_current_folder(const std::string& folder)
{
    std::vector<std::string> found;
    // Other tests may add and remove files meanwhile: a vanished one is skipped, not an error.
    std::error_code walking, gone;
    for (std::filesystem::recursive_directory_iterator it(folder, walking), end;
         !walking && it != end; it.increment(walking)) {
        const std::filesystem::directory_entry& file = *it;
        if (!file.is_regular_file(gone)
            || file.path().string().find("/CMakeFiles/") != std::string::npos)
            continue;
        for (const std::string& entry : search_paths(file.path())) {
            bool safe = (!entry.empty() && entry[0] == '/') || entry.rfind("$ORIGIN", 0) == 0
                || entry.rfind("${ORIGIN}", 0) == 0;
            if (!safe)
                found.push_back(file.path().string() + ": '" + entry + "'");
        }
    }
    if (walking)
        found.push_back(folder + ": " + walking.message());
    return found;
}

} // namespace

TEST_F(Saverhost, NoBinarySearchesTheCurrentFolderForLibraries)
{
    EXPECT_EQ(binaries_that_search_the_current_folder(BUILD_DIR), std::vector<std::string> {});

    const std::string prefix = fDir / "install";
    ChildResult install
        = run_child(fDir.Path(), CMAKE_COMMAND, { "--install", BUILD_DIR, "--prefix", prefix });
    ASSERT_TRUE(ran_cleanly(install)) << install.out;
    ASSERT_TRUE(file_exists(prefix + "/bin/saverhost"));
    EXPECT_EQ(binaries_that_search_the_current_folder(prefix), std::vector<std::string> {});
}

// A library of a name saverhost needs, in the folder it is run from, is never loaded.
TEST_F(Saverhost, LibrariesPlantedInTheCurrentFolderAreNotLoaded)
{
    const std::string folder = fDir / "planted";
    std::filesystem::create_directory(folder);
    for (const char* name : { "libxcb.so.1", "libpng16.so.16", "libfreetype.so.6",
             "libfontconfig.so.1", "libsaverplatform.so" })
        std::filesystem::copy_file(PLANTED_LIBRARY, folder + "/" + name);
    ChildResult r = run_child(fDir.Path(), "/bin/sh",
        { "-c", "cd \"$1\" && exec \"$2\" --version", "sh", folder, SAVERHOST });
    EXPECT_EQ(r.err.find("planted"), std::string::npos) << r.err;
    ASSERT_TRUE(ran_cleanly(r));
    EXPECT_EQ(r.out.rfind("saverhost ", 0), 0u) << r.out;
}

// The loader maps what the file's program headers promise; a file cut short must be refused
// before, not crash the host inside dlopen.
TEST_F(Saverhost, ATruncatedAddonIsRefusedAsTruncated)
{
    const std::string whole = read_file(HOST_PROBE);
    ASSERT_GT(whole.size(), sizeof(Elf64_Ehdr));
    const uint64_t end = loaded_end(whole);
    ASSERT_GT(end, 64u);
    std::vector<uint64_t> cuts;
    for (uint64_t i = 0; i < 69; i++)
        cuts.push_back(end * i / 69);
    cuts.push_back(end - 1);
    const std::string addon = fDir / "cut.so";
    for (uint64_t cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << whole.size());
        write_file(addon, whole.substr(0, size_t(cut)));
        ChildResult r
            = Run({ "save", "--headless", "--duration", "0", "--settings", Settings(), addon });
        EXPECT_EQ(r.termSignal, 0);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        if (cut >= SELFMAG) {
            EXPECT_NE(r.err.find("truncated"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(file_exists(Settings()));
    }
}

TEST_F(Saverhost, AnAddonForAnotherMachineSaysSo)
{
    const std::string whole = read_file(HOST_PROBE);
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        { "AArch64", offsetof(Elf64_Ehdr, e_machine), std::string("\xb7\x00", 2),
            "built for AArch64 (64-bit little-endian)" },
        { "32-bit ARM", offsetof(Elf64_Ehdr, e_machine), std::string("\x28\x00", 2), "ARM" },
        { "32-bit class", EI_CLASS, std::string(1, char(ELFCLASS32)), "32-bit" },
        { "big-endian", EI_DATA, std::string(1, char(ELFDATA2MSB)), "big-endian" },
    };
    const std::string addon = fDir / "foreign.so";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = whole;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        write_file(addon, bytes);
        ChildResult r
            = Run({ "save", "--headless", "--duration", "0", "--settings", Settings(), addon });
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
    }
}

// A FIFO would block the run for ever at its open; a device or a folder would be replaced by a
// regular file. Each is refused before the add-on runs, and stays what it was.
TEST_F(Saverhost, SettingsThatAreNotARegularFileAreRefusedBeforeTheRun)
{
    std::vector<SpecialFile> cases = make_special_files(fDir);
    ASSERT_GE(cases.size(), 2u);
    const std::string ready = fDir / "ready";
    for (const SpecialFile& c : cases) {
        SCOPED_TRACE(c.what);
        ChildResult r
            = Run({ "save", "--headless", "--duration", "0.2", "--settings", c.path, HOST_PROBE },
                { { "HOST_PROBE_READY", ready } });
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(ready)) << "the add-on ran";
        struct stat st;
        ASSERT_EQ(lstat(c.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
}

// Found out at the start, not after a long run that then loses its settings.
TEST_F(Saverhost, AnUnwritableSettingsFolderIsFoundBeforeTheRun)
{
    const std::string folder = fDir / "locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
    const std::string ready = fDir / "ready";
    ChildProcess child(fDir.Path());
    for (const auto& [name, value] : Env({ { "HOST_PROBE_READY", ready } }))
        child.SetEnv(name, value);
    // Root ignores the folder's mode.
    if (geteuid() == 0)
        child.RunAs(65534, 65534);
    ASSERT_TRUE(child.Start(SAVERHOST,
        { "save", "--headless", "--duration", "60", "--settings", folder + "/probe.settings",
            HOST_PROBE }));
    ChildResult r = child.Wait(20);
    EXPECT_FALSE(r.timedOut) << "the run went ahead";
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(ready)) << "the add-on ran";
}

TEST_F(Saverhost, SettingsPathEndingInASlashIsAUsageError)
{
    ChildResult r = Run(
        { "save", "--headless", "--duration", "0", "--settings", fDir / "folder/", HOST_PROBE });
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_NE(r.err.find("--settings"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(fDir / "folder"));
}

// 64 bytes of garbage from module_cleanup must not replace good settings.
TEST_F(Saverhost, SettingsThatDoNotUnflattenAreNotWritten)
{
    ASSERT_TRUE(ran_cleanly(Run(ProbeRun("save"))));
    const std::string good = read_file(Settings());
    ChildResult r = Run(ProbeRun("save"), { { "HOST_PROBE_CLEANUP_GARBAGE", "64" } });
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(Settings()), std::string::npos) << r.err;
    EXPECT_EQ(read_file(Settings()), good);
    for (const std::string& name : list_folder(fDir.Path()))
        EXPECT_EQ(name.find(".probe.settings."), std::string::npos) << name;
}

// A size of 0 or less is no size: what the add-on handed back is not a flattened message, except
// for nothing at all with 0, which is no settings.
TEST_F(Saverhost, SettingsHandedBackWithoutASizeAreNotWritten)
{
    ASSERT_TRUE(ran_cleanly(Run(ProbeRun("save"))));
    const std::string good = read_file(Settings());
    const struct {
        const char* what;
        std::map<std::string, std::optional<std::string>> env;
        int status;
    } cases[] = {
        { "nothing with 100",
            { { "HOST_PROBE_CLEANUP_NOTHING", "1" }, { "HOST_PROBE_CLEANUP_SIZE", "100" } }, 1 },
        { "a message with -1", { { "HOST_PROBE_CLEANUP_SIZE", "-1" } }, 1 },
        { "a message with 0", { { "HOST_PROBE_CLEANUP_SIZE", "0" } }, 1 },
        { "nothing with 0",
            { { "HOST_PROBE_CLEANUP_NOTHING", "1" }, { "HOST_PROBE_CLEANUP_SIZE", "0" } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildResult r = Run(ProbeRun("save"), c.env);
        EXPECT_EQ(r.exitStatus, c.status) << r.err;
        EXPECT_EQ(count_lines(r.err), c.status) << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find("not a flattened message; " + Settings() + " is kept"),
                std::string::npos)
                << r.err;
        }
        EXPECT_EQ(read_file(Settings()), good);
    }
}

// Without /proc the unnamed temporary cannot be named through /proc/self/fd; the settings are
// saved all the same, and nothing is left beside them.
TEST_F(Saverhost, SavesTheSettingsWithoutProc)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's run-time reads its options and threads from /proc";
#endif
    if (geteuid() != 0 || !program_in_path("unshare"))
        GTEST_SKIP() << "needs root and unshare for a mount namespace without /proc";
    ChildResult probe = run_child(fDir.Path(), "unshare",
        { "-m", "--propagation", "private", "sh", "-c",
            "umount -l /proc && test ! -e /proc/self" });
    if (probe.exitStatus != 0)
        GTEST_SKIP() << "cannot unmount /proc in a mount namespace: " << probe.err;

    std::vector<std::string> args { "-m", "--propagation", "private", "sh", "-c",
        "umount -l /proc && exec \"$0\" \"$@\"", SAVERHOST };
    for (const std::string& arg : ProbeRun("save"))
        args.push_back(arg);
    // Without /proc the loader cannot find the program's own folder for $ORIGIN.
    ChildResult r = run_child(fDir.Path(), "unshare", args,
        Env({ { "LD_LIBRARY_PATH", std::filesystem::path(SAVERHOST).parent_path().string() } }));
    ASSERT_TRUE(ran_cleanly(r));
    BMessage settings;
    ASSERT_TRUE(read_settings(Settings(), &settings));
    EXPECT_EQ(number(settings, "runs"), 1);
    for (const std::string& name : list_folder(fDir.Path()))
        EXPECT_EQ(name.find(".probe.settings."), std::string::npos) << name;
}

// The reason reaches the user; the settings are still written, since a lost picture is no reason
// to lose them too. The snapshot's folder goes away during the run.
TEST_F(Saverhost, ASnapshotThatCannotBeWrittenSaysWhyAndTheSettingsAreKept)
{
    const std::string folder = fDir / "shots";
    const std::string ready = fDir / "ready";
    ChildProcess child(fDir.Path());
    for (const auto& [name, value] : Env({ { "HOST_PROBE_READY", ready } }))
        child.SetEnv(name, value);
    ASSERT_TRUE(child.Start(SAVERHOST,
        { "save", "--headless", "--duration", "1", "--settings", Settings(), "--snapshot",
            folder + "/taken.png", HOST_PROBE }));
    ASSERT_TRUE(wait_for_file(ready));
    std::filesystem::rename(folder, fDir / "gone");
    ChildResult r = child.Wait();
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(folder + " does not exist"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("general error"), std::string::npos) << r.err;
    BMessage settings;
    EXPECT_TRUE(read_settings(Settings(), &settings));
    EXPECT_EQ(list_folder(fDir / "gone"), std::vector<std::string> {});
}

// Pictures are ordinary files: their mode is the user's umask's to choose, not ours.
TEST_F(Saverhost, SnapshotsFramesAndIconsHonourTheUmask)
{
    for (mode_t mask : { mode_t(027), mode_t(002) }) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const std::string snapshot = fDir / "shot.png";
        const std::string frames = fDir / "frames";
        const std::string icons = fDir / "icons";
        std::filesystem::remove_all(frames);
        std::filesystem::remove_all(icons);
        const mode_t old = umask(mask);
        ChildResult save = Run(ProbeRun("save", { "--snapshot", snapshot, "--record", frames }));
        ChildResult info;
        info.exitStatus = 0;
        if (ORREN_KORVE[0] != '\0')
            info = Run({ "info", "--icons", icons, ORREN_KORVE });
        umask(old);
        ASSERT_TRUE(ran_cleanly(save));
        ASSERT_TRUE(ran_cleanly(info));
        std::vector<std::string> pictures { snapshot };
        for (const std::string& folder : { frames, icons }) {
            if (std::filesystem::exists(folder)) {
                for (const std::string& name : list_folder(folder))
                    pictures.push_back(folder + "/" + name);
            }
        }
        ASSERT_GE(pictures.size(), 2u);
        for (const std::string& picture : pictures) {
            struct stat st;
            ASSERT_EQ(stat(picture.c_str(), &st), 0) << picture;
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << picture;
        }
    }
}

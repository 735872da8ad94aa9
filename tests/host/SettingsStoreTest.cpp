#include "SettingsStore.h"

#include "HostTestFiles.h"
#include "WaitingChild.h"
#include "app/BMessage.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives the bytes of a valid settings message. The class name tells one file's content from
// another's, and padding makes the message as large as a test needs.
std::string flattened(const char* className, int32 padding = 0)
{
    BMessage message;
    message.AddString("class", className);
    if (padding > 0)
        message.AddString("padding", std::string(size_t(padding), 'p').c_str());
    std::string bytes(size_t(message.FlattenedSize()), '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    return bytes;
}

// What Load hands over, as a string; the buffer is freed as the add-on would.
std::string load(const SettingsStore& store, std::string* warning)
{
    // Starts at a value that is not zero, so that the check below shows that Load itself sets the
    // size to 0 when it returns null.
    size_t size = 12345;
    void* buffer = store.Load(&size, warning);
    if (buffer == nullptr) {
        EXPECT_EQ(size, 0u);
        return std::string();
    }
    std::string bytes(static_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Sets a variable, or unsets it when value is null, and puts the old state back at the end of the
// scope. The name is kept as a pointer, so it has to outlive the object; the tests pass literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : fName(name)
    {
        // The old value is copied at once, because the setenv below may overwrite or free the
        // string that getenv points to.
        if (const char* old = std::getenv(name))
            fOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // An empty fOld means that the variable was unset before, which is not the same as set to
        // an empty string.
        if (fOld)
            setenv(fName, fOld->c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    const char* fName;
    std::optional<std::string> fOld;
};

} // namespace

TEST(SettingsStore, SavesAndLoadsTheSameBytesLeavingNoTemporaryFile)
{
    TempFolder folder;
    // Neither deep nor er exists yet, so Save has to make both.
    SettingsStore store(folder / "deep/er/a.settings");
    std::string bytes = flattened("First");
    std::string error;
    ASSERT_EQ(store.Save(bytes.data(), bytes.size(), &error), B_OK) << error;

    std::string warning;
    EXPECT_EQ(load(store, &warning), bytes);
    EXPECT_EQ(warning, "");

    // The second message is longer and replaces the first, so the load below shows the whole new
    // content and nothing of the old.
    std::string second = flattened("Second", 100);
    ASSERT_EQ(store.Save(second.data(), second.size(), &error), B_OK) << error;
    EXPECT_EQ(load(store, &warning), second);
    // The list must hold this one name and no other, so a leftover temporary under whatever name
    // would fail it.
    EXPECT_EQ(list_folder(folder / "deep/er"), std::vector<std::string> { "a.settings" });
}

TEST(SettingsStore, IgnoresWhatIsNotValidSettingsSayingWhy)
{
    TempFolder folder;
    std::string valid = flattened("Valid", 50);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cut-off cases come from a valid message, so their start looks right, and only a check of
    // the whole length can refuse them.
    const Case cases[] = {
        { "garbage", "this is not a flattened message at all" },
        { "empty", "" },
        { "truncated", valid.substr(0, valid.size() - 7) },
        { "one byte", valid.substr(0, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder / "bad.settings";
        write_file(path, c.bytes);
        std::string warning;
        EXPECT_EQ(load(SettingsStore(path), &warning), "");
        EXPECT_NE(warning.find(path), std::string::npos) << warning;
        EXPECT_EQ(read_file(path), c.bytes) << "reading never changes the file";
    }

    // Has to stay empty for the missing file and be filled for the folder after it.
    std::string warning;
    EXPECT_EQ(load(SettingsStore(folder / "missing.settings"), &warning), "");
    EXPECT_EQ(warning, "") << "no file is no news";

    std::filesystem::create_directory(folder / "dir.settings");
    EXPECT_EQ(load(SettingsStore(folder / "dir.settings"), &warning), "");
    EXPECT_NE(warning, "");
}

// Root may write anywhere, so the write is made to fail by a file-size limit, in a child process
// so that the limit does not reach the test runner.
TEST(SettingsStore, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder folder;
    std::string path = folder / "kept.settings";
    std::string old = flattened("Old");
    std::string error;
    ASSERT_EQ(SettingsStore(path).Save(old.data(), old.size(), &error), B_OK) << error;

    // Some 200000 bytes against a limit of 4096, so the write fails part of the way through.
    std::string big = flattened("New", 200000);
    pid_t child = fork();
    if (child == 0) {
        // A write beyond the limit raises SIGXFSZ, which by default kills the process. Ignored, it
        // lets the write fail with an error that Save can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        status_t status = SettingsStore(path).Save(big.data(), big.size(), &reason);
        bool oneLine = !reason.empty() && reason.find('\n') == std::string::npos;
        // The child leaves by _exit so that it does not run the destructors it shares with the
        // parent: TempFolder's belongs to the parent, which still has to look at the files.
        _exit(status != B_OK && oneLine ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should fail with a one-line reason";

    EXPECT_EQ(read_file(path), old);
    EXPECT_EQ(list_folder(folder.Path()), std::vector<std::string> { "kept.settings" });
}

TEST(SettingsStore, AFolderThatCannotBeMadeIsAnError)
{
    TempFolder folder;
    // A regular file stands where the path needs a folder. The error must name it, and it must not
    // be removed to make room.
    write_file(folder / "plain", "a file where a folder should be");
    std::string bytes = flattened("X");
    std::string error;
    EXPECT_NE(
        SettingsStore(folder / "plain/sub/x.settings").Save(bytes.data(), bytes.size(), &error),
        B_OK);
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
    EXPECT_EQ(read_file(folder / "plain"), "a file where a folder should be");
}

TEST(SettingsStore, SavingThroughALinkReplacesWhatItPointsTo)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "real");
    std::string target = folder / "real/x.settings";
    write_file(target, flattened("Old"));
    std::filesystem::create_symlink(target, folder / "link.settings");

    std::string bytes = flattened("New");
    std::string error;
    ASSERT_EQ(
        SettingsStore(folder / "link.settings").Save(bytes.data(), bytes.size(), &error), B_OK)
        << error;
    // Renaming a new file onto the link's own name would replace the link and leave the target
    // old; both checks together rule this out.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.settings"));
    EXPECT_EQ(read_file(target), bytes);
}

TEST(SettingsStore, DefaultPathFollowsXdgThenHome)
{
    std::string error;
    {
        // Both variables are set, so the result shows which one goes first.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/x/conf");
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(SettingsStore::DefaultPath("A.so", &error), "/x/conf/saverhost/A.so.settings");
    }
    // An empty or relative XDG_CONFIG_HOME counts as unset, as the XDG rules have it, and the path
    // falls back to HOME.
    for (const char* ignored : { "", "relative/conf" }) {
        ScopedEnv xdg("XDG_CONFIG_HOME", ignored);
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(
            SettingsStore::DefaultPath("A.so", &error), "/home/u/.config/saverhost/A.so.settings");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(SettingsStore::DefaultPath("A.so", &error), "");
        // With neither variable there is no default to offer, so the error points to the option
        // that gives a path.
        EXPECT_NE(error.find("--settings"), std::string::npos) << error;
    }
}

// A folder like /tmp, and in it a link that another user planted at the settings' name.
TEST(SettingsStore, AnotherUsersLinkInAStickySharedFolderIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    TempFolder folder;
    const std::string shared = folder / "tmp";
    const std::string victim = folder / "victim";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir, so chmod sets the sticky, world-writable mode
    // exactly.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    write_file(victim, "precious");
    const std::string link = shared + "/x.settings";
    std::filesystem::create_symlink(victim, link);
    // lchown changes the owner of the link itself; chown would follow it and give away the victim.
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);

    std::string bytes = flattened("New");
    std::string error;
    EXPECT_EQ(SettingsStore(link).Save(bytes.data(), bytes.size(), &error), B_NOT_ALLOWED);
    EXPECT_NE(error.find("refusing to follow"), std::string::npos) << error;
    // MakeFolder refuses too, so the refusal can come before anything is saved.
    EXPECT_EQ(SettingsStore(link).MakeFolder(&error), B_NOT_ALLOWED);
    std::string warning;
    EXPECT_EQ(load(SettingsStore(link), &warning), "");
    EXPECT_NE(warning.find("refusing to follow"), std::string::npos) << warning;
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // The user's own link there is followed.
    ASSERT_EQ(lchown(link.c_str(), geteuid(), getegid()), 0);
    // Only the link's owner has changed since the refusals above, so it is the owner that decides.
    ASSERT_EQ(SettingsStore(link).Save(bytes.data(), bytes.size(), &error), B_OK) << error;
    EXPECT_EQ(read_file(victim), bytes);
}

// Nothing but a regular file is replaced; the run finds out before it starts, and reading one
// never waits for a writer.
TEST(SettingsStore, OnlyARegularFileIsEverReplaced)
{
    TempFolder folder;
    std::vector<SpecialFile> cases = make_special_files(folder);
    ASSERT_GE(cases.size(), 2u);
    std::filesystem::create_symlink(cases[0].path, folder / "to-fifo.settings");
    // The expected type is that of the link and not of the FIFO behind it, as the lstat below does
    // not follow links.
    cases.push_back({ "link to a FIFO", folder / "to-fifo.settings", S_IFLNK });

    std::string bytes = flattened("New");
    for (const SpecialFile& c : cases) {
        SCOPED_TRACE(c.what);
        // A load that opened the FIFO blocking would wait here for ever; the alarm ends it.
        pid_t child = fork();
        if (child == 0) {
            // If Load hangs, SIGALRM kills the child; WIFEXITED is then false, and the parent's
            // check fails.
            alarm(5);
            std::string warning;
            size_t size = 0;
            void* loaded = SettingsStore(c.path).Load(&size, &warning);
            _exit(loaded == nullptr && warning.find("not a regular file") != std::string::npos ? 0
                                                                                               : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

        std::string error;
        EXPECT_EQ(SettingsStore(c.path).MakeFolder(&error), B_BAD_TYPE);
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_EQ(SettingsStore(c.path).Save(bytes.data(), bytes.size(), &error), B_BAD_TYPE);
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        struct stat st;
        // A save that had put a new file here would show as a regular file, and through lstat so
        // would a replaced link.
        ASSERT_EQ(lstat(c.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "replaced";
    }
}

TEST(SettingsStore, NewFilesAndFoldersArePrivateAndAReplacedFileLosesOddModeBits)
{
    TempFolder folder;
    // With no mask, the modes checked below are those that Save asks for and not what the user's
    // umask made of them.
    mode_t oldMask = umask(0);
    std::string bytes = flattened("X");
    std::string error;
    std::string fresh = folder / "made/deeper/x.settings";
    ASSERT_EQ(SettingsStore(fresh).Save(bytes.data(), bytes.size(), &error), B_OK) << error;
    umask(oldMask);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Each folder made on the way has to be private, not only the last one.
    for (const char* made : { "made", "made/deeper" }) {
        ASSERT_EQ(stat((folder / made).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }

    // Read and write bits that the user chose stay; set-id, sticky and execute bits go.
    std::string old = folder / "old.settings";
    write_file(old, flattened("Old"));
    ASSERT_EQ(chmod(old.c_str(), 06775), 0);
    ASSERT_EQ(SettingsStore(old).Save(bytes.data(), bytes.size(), &error), B_OK) << error;
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    // From 06775 the set-id bits go, and then the execute bits: 0775 without 0111 is 0664.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// Without /proc the unnamed temporary cannot be linked by its descriptor's name: saving falls
// back to linking the descriptor itself where that is allowed, and to a named temporary.
TEST(SettingsStore, SavesWithoutProcAndLeavesNoTemporary)
{
    for (const char* fdFolder : { "/nonexistent/fd", "" }) {
        SCOPED_TRACE(fdFolder);
        TempFolder folder;
        std::string path = folder / "x.settings";
        // The old file is there in both rounds. A hard link cannot take a name that exists, so
        // each way of saving also has to manage the replacement.
        write_file(path, flattened("Old"));
        std::string bytes = flattened("New", 1000);
        std::string error;
        ASSERT_EQ(SettingsStore(path, fdFolder).Save(bytes.data(), bytes.size(), &error), B_OK)
            << error;
        EXPECT_EQ(read_file(path), bytes);
        EXPECT_EQ(list_folder(folder.Path()), std::vector<std::string> { "x.settings" });
    }
}

// A run killed while its temporary had a name left it; the next save removes it once its
// process is gone, and leaves those of running processes alone.
TEST(SettingsStore, RemovesTheStaleTemporariesOfProcessesThatAreGone)
{
    TempFolder folder;
    const pid_t gone = WaitingChild::EndedPid();
    ASSERT_GT(gone, 0);
    WaitingChild alive;
    const std::string stale = ".x.settings.tmp." + std::to_string(gone);
    const std::string live = ".x.settings.tmp." + std::to_string(alive.Pid());
    const std::string other = ".y.settings.tmp." + std::to_string(gone);
    // Not a name saverhost writes, though its number is that of a process that is gone.
    const std::string zero = ".x.settings.tmp.0" + std::to_string(gone);
    for (const std::string& name : { stale, live, other, zero })
        write_file(folder / name, std::string(1000, 't'));

    std::string bytes = flattened("New");
    std::string error;
    EXPECT_EQ(SettingsStore(folder / "x.settings").Save(bytes.data(), bytes.size(), &error), B_OK)
        << error;
    std::vector<std::string> left = list_folder(folder.Path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept { live, other, zero, "x.settings" };
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
}

// 64 bytes of garbage from the add-on's clean-up must not replace good settings.
TEST(SettingsStore, RefusesBytesThatAreNotAFlattenedMessage)
{
    TempFolder folder;
    std::string path = folder / "x.settings";
    std::string good = flattened("Good");
    write_file(path, good);
    std::string error;
    std::string garbage(64, '\xa5');
    EXPECT_EQ(SettingsStore(path).Save(garbage.data(), garbage.size(), &error), B_BAD_DATA);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // One byte short is the smallest cut; the message still starts like a good one.
    std::string truncated = good.substr(0, good.size() - 1);
    EXPECT_EQ(SettingsStore(path).Save(truncated.data(), truncated.size(), &error), B_BAD_DATA);
    // Checked after both refusals, so neither may have touched the good file.
    EXPECT_EQ(read_file(path), good);
    EXPECT_EQ(list_folder(folder.Path()), std::vector<std::string> { "x.settings" });
}

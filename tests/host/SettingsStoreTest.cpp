#include "SettingsStore.h"

#include "HostTestFiles.h"
#include "app/BMessage.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : fName(name)
    {
        if (const char* old = std::getenv(name))
            fOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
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
    SettingsStore store(folder / "deep/er/a.settings");
    std::string bytes = flattened("First");
    std::string error;
    ASSERT_EQ(store.Save(bytes.data(), bytes.size(), &error), B_OK) << error;

    std::string warning;
    EXPECT_EQ(load(store, &warning), bytes);
    EXPECT_EQ(warning, "");

    std::string second = flattened("Second", 100);
    ASSERT_EQ(store.Save(second.data(), second.size(), &error), B_OK) << error;
    EXPECT_EQ(load(store, &warning), second);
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

    std::string big = flattened("New", 200000);
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        status_t status = SettingsStore(path).Save(big.data(), big.size(), &reason);
        bool oneLine = !reason.empty() && reason.find('\n') == std::string::npos;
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
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.settings"));
    EXPECT_EQ(read_file(target), bytes);
}

TEST(SettingsStore, DefaultPathFollowsXdgThenHome)
{
    std::string error;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/x/conf");
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(SettingsStore::DefaultPath("A.so", &error), "/x/conf/saverhost/A.so.settings");
    }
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
        EXPECT_NE(error.find("--settings"), std::string::npos) << error;
    }
}

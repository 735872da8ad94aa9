// OutputFile and the walk under it: the folders it makes and their modes, what it says when
// something is in the way, the links it follows, and writes that appear whole or not at all.
#include "storage/OutputFile.h"

#include "TempFolder.h"
#include "TestFiles.h"
#include "storage/PathResolver.h"
#include "storage/ProtectedLink.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr OutputKind kPrivate { "settings", true };
constexpr OutputKind kShared { "snapshot" };
constexpr OutputKind kNoFolders { "output", false, false };

mode_t mode_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

status_t write(const std::string& path, const OutputKind& kind, const std::string& bytes,
    std::string* error, const std::string& fdFolder = "/proc/self/fd")
{
    return OutputFile(path, kind, fdFolder).Write(bytes.data(), bytes.size(), error);
}

// Files and folders made under a zero umask, so that the mode asked for is the mode they get.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { fOldMask = umask(0); }
    void TearDown() override { umask(fOldMask); }

    TempFolder folder;

private:
    mode_t fOldMask = 0;
};

} // namespace

TEST_F(OutputFileTest, MakesEachMissingFolderWithItsKindsModeAndTakesExistingOnes)
{
    const struct {
        const char* what;
        OutputKind kind;
        mode_t folderMode;
        mode_t fileMode;
    } cases[] = {
        { "private", kPrivate, 0700, 0600 },
        { "shared", kShared, 0755, 0666 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = folder / c.what;
        const std::string file = top + "/a/b/file";
        std::string error;
        ASSERT_EQ(write(file, c.kind, "one", &error), B_OK) << error;
        EXPECT_EQ(mode_of(top), c.folderMode);
        EXPECT_EQ(mode_of(top + "/a/b"), c.folderMode);
        EXPECT_EQ(mode_of(file), c.fileMode);
        // Again, through a doubled slash and a "..": nothing to make, the file replaced.
        ASSERT_EQ(write(top + "/a//b/../b/file", c.kind, "two", &error), B_OK) << error;
        EXPECT_EQ(read_file(file), "two");
        EXPECT_EQ(list_folder(top + "/a/b"), std::vector<std::string> { "file" });
    }
    // A kind that makes no folders says which one is missing.
    std::string error;
    const std::string missing = folder / "missing";
    EXPECT_EQ(write(missing + "/file", kNoFolders, "x", &error), B_NAME_NOT_FOUND);
    EXPECT_EQ(
        error, "cannot write " + missing + "/file: the folder " + missing + " does not exist");
    EXPECT_FALSE(file_exists(missing));
}

TEST_F(OutputFileTest, AFileInTheWayOfAFolderIsSaidAndLeftAlone)
{
    write_file(folder / "plain", "a file where a folder should be");
    const std::string plain = folder / "plain";
    for (const std::string& path : { plain + "/file", plain + "/sub/file" }) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_EQ(write(path, kShared, "x", &error), B_BAD_TYPE);
        EXPECT_EQ(error, plain + " is not a folder");
    }
    EXPECT_EQ(read_file(plain), "a file where a folder should be");
}

TEST(ProtectedLink, FollowsOnlyTheUsersAndRootsLinksAndThoseOnlyWhereTheKernelWould)
{
    struct Case {
        const char* what;
        uid_t linkOwner;
        uid_t folderOwner;
        mode_t folderMode;
        bool followed;
    };
    const uid_t me = 1000, other = 2000, owner = 3000;
    const Case cases[] = {
        { "own link in /tmp", me, 0, 01777, true },
        { "root's link in /tmp", 0, 0, 01777, true },
        { "root's link in a folder of mine", 0, me, 0755, true },
        { "another's link in /tmp", other, 0, 01777, false },
        { "the folder owner's link in a sticky shared folder", owner, owner, 01777, false },
        { "the folder owner's link in the owner's own folder", owner, owner, 0755, false },
        { "another's link in a shared folder without the sticky bit", other, 0, 0777, false },
        { "another's link in a folder of mine", other, me, 0755, false },
        { "root's link in another's sticky shared folder", 0, owner, 01777, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat link {
        }, folder {};
        link.st_uid = c.linkOwner;
        folder.st_uid = c.folderOwner;
        folder.st_mode = S_IFDIR | c.folderMode;
        EXPECT_EQ(ProtectedLink::MayFollow(link, folder, me), c.followed);
    }
}

TEST_F(OutputFileTest, LinksOnTheWayAreFollowedAndEndlessOnesRefused)
{
    std::filesystem::create_directories(folder / "real/deep");
    std::filesystem::create_symlink("real", folder / "to-real");
    std::filesystem::create_symlink(folder / "real/deep", folder / "to-deep");
    std::filesystem::create_symlink("to-deep/file", folder / "file-link");
    std::string error;
    for (const std::string& path :
        { folder / "to-real/deep/file", folder / "to-deep/file", folder / "file-link" }) {
        SCOPED_TRACE(path);
        ASSERT_EQ(write(path, kShared, path, &error), B_OK) << error;
        EXPECT_EQ(read_file(folder / "real/deep/file"), path);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "file-link"));

    std::filesystem::create_symlink("loop-b", folder / "loop-a");
    std::filesystem::create_symlink("loop-a", folder / "loop-b");
    EXPECT_EQ(write(folder / "loop-a/file", kShared, "x", &error), B_ERROR);
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
}

// The walk keeps the folder it checked: the write lands there even when the path is changed
// to point elsewhere between the check and the write.
TEST_F(OutputFileTest, TheFolderFoundIsTheFolderWritten)
{
    std::filesystem::create_directory(folder / "first");
    std::filesystem::create_directory(folder / "second");
    std::filesystem::create_symlink("first", folder / "current");
    OutputFile file(folder / "current/file", kShared);
    std::string error;
    ASSERT_EQ(file.Begin(&error), B_OK) << error;
    std::filesystem::remove(folder / "current");
    std::filesystem::create_symlink("second", folder / "current");
    ASSERT_EQ(::write(file.Descriptor(), "bytes", 5), 5);
    ASSERT_EQ(file.Commit(&error), B_OK) << error;
    EXPECT_EQ(read_file(folder / "first/file"), "bytes");
    EXPECT_EQ(list_folder(folder / "second"), std::vector<std::string> {});
}

// A file that is begun and never committed leaves the old one as it was and nothing beside it,
// whichever way its temporary was made.
TEST_F(OutputFileTest, AnUncommittedFileLeavesTheOldOneAndNothingBeside)
{
    for (const char* fdFolder : { "/proc/self/fd", "/nonexistent/fd", "" }) {
        SCOPED_TRACE(fdFolder);
        const std::string path = folder / "kept";
        write_file(path, "old");
        {
            OutputFile file(path, kPrivate, fdFolder);
            std::string error;
            ASSERT_EQ(file.Begin(&error), B_OK) << error;
            ASSERT_EQ(::write(file.Descriptor(), "new", 3), 3);
        }
        EXPECT_EQ(read_file(path), "old");
        EXPECT_EQ(list_folder(folder.Path()), std::vector<std::string> { "kept" });

        std::string error;
        ASSERT_EQ(write(path, kPrivate, "new", &error, fdFolder), B_OK) << error;
        EXPECT_EQ(read_file(path), "new");
        EXPECT_EQ(list_folder(folder.Path()), std::vector<std::string> { "kept" });
    }
}

// Two threads replacing one file with a named temporary (no /proc) take turns at its name: each
// write lands whole.
TEST_F(OutputFileTest, WritesOfOneFileFromTwoThreadsEachLandWhole)
{
    const std::string path = folder / "shared";
    const std::string a(100000, 'a'), b(100000, 'b');
    int failures = 0;
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 20; i++) {
            std::string error;
            if (write(path, kShared, bytes, &error, "") != B_OK)
                failures++;
        }
    };
    std::thread first(writer, a), second(writer, b);
    for (int i = 0; i < 50; i++) {
        std::string now = read_file(path);
        EXPECT_TRUE(now.empty() || now == a || now == b) << "a torn file of " << now.size();
    }
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(list_folder(folder.Path()), std::vector<std::string> { "shared" });
}

// Doubled slashes, "." and a trailing slash change nothing; a link's target is walked by the same
// rule. What the walk reports is the folder's path as messages name it and the file's name in it.
TEST_F(OutputFileTest, TheWalkNamesTheFolderAndTheFileOfAnyPathSpelling)
{
    std::filesystem::create_directories(folder / "sub/deeper");
    std::filesystem::create_symlink("sub//./deeper/", folder / "link");
    const std::string f = folder.Path();
    const struct {
        std::string path;
        std::string folderPath;
        std::string name;
    } cases[] = {
        { f + "//sub///file", f + "/sub", "file" },
        { f + "/./sub/./file", f + "/sub", "file" },
        { f + "/sub/", f, "sub" },
        { f + "/sub/.", f, "sub" },
        { f + "/sub/..", f + "/sub", ".." },
        { f + "/link/file", f + "/sub/deeper", "file" },
        { "/", "/", "." },
        { ".", ".", "." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PathResolver::Options options;
        options.forWriting = false;
        PathResolver::Result result;
        std::string error;
        ASSERT_EQ(PathResolver::Resolve(c.path, options, &result, &error), B_OK) << error;
        EXPECT_EQ(result.folderPath, c.folderPath);
        EXPECT_EQ(result.name, c.name);
    }
}

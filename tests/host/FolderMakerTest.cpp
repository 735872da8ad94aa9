// FolderMaker: mkdir -p with the caller's mode, and what each caller says when a file is in the
// way.
#include "FolderMaker.h"

#include "TempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t mode_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Folders made under a zero umask, so that the mode asked for is the mode they get.
class FolderMakerTest : public ::testing::Test {
protected:
    void SetUp() override { fOldMask = umask(0); }
    void TearDown() override { umask(fOldMask); }

    TempFolder folder;

private:
    mode_t fOldMask = 0;
};

TEST_F(FolderMakerTest, MakesEachMissingFolderWithTheCallersModeAndTakesExistingOnes)
{
    const struct {
        const char* what;
        FolderMaker maker;
        mode_t mode;
    } cases[] = {
        { "settings", FolderMaker::ForSettings(), 0700 },
        { "pictures", FolderMaker::ForPictures(), 0755 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string top = folder / c.what;
        std::string error;
        ASSERT_TRUE(c.maker.Make(top + "/a/b", &error)) << error;
        EXPECT_EQ(mode_of(top), c.mode);
        EXPECT_EQ(mode_of(top + "/a/b"), c.mode);
        // Again, and with a trailing slash: nothing to do.
        EXPECT_TRUE(c.maker.Make(top + "/a/b/", &error)) << error;
        EXPECT_EQ(error, "");
    }
}

TEST_F(FolderMakerTest, MakeParentMakesTheFolderOfAFile)
{
    FolderMaker maker = FolderMaker::ForPictures();
    std::string error;
    ASSERT_TRUE(maker.MakeParent(folder / "shots/deep/shot.png", &error)) << error;
    EXPECT_EQ(mode_of(folder / "shots/deep"), mode_t(0755));
    EXPECT_FALSE(file_exists(folder / "shots/deep/shot.png"));
    // A bare name or one in the root has no folder to make.
    EXPECT_TRUE(maker.MakeParent("shot.png", &error));
    EXPECT_TRUE(maker.MakeParent("/shot.png", &error));
    EXPECT_EQ(error, "");
}

TEST_F(FolderMakerTest, AFileInTheWayIsSaidAsEachCallerSaysIt)
{
    write_file(folder / "plain", "a file where a folder should be");
    const std::string plain = folder / "plain";
    const struct {
        FolderMaker maker;
        std::string folder;
        std::string error;
    } cases[] = {
        { FolderMaker::ForSettings(), plain,
            "cannot create folder " + plain + ": a file of that name is in the way" },
        { FolderMaker::ForSettings(), plain + "/sub",
            "cannot create folder " + plain + ": a file of that name is in the way" },
        { FolderMaker::ForPictures(), plain, plain + " is not a folder" },
        { FolderMaker::ForPictures(), plain + "/sub",
            "cannot create folder " + plain + "/sub: Not a directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string error;
        EXPECT_FALSE(c.maker.Make(c.folder, &error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(read_file(plain), "a file where a folder should be");
}

} // namespace

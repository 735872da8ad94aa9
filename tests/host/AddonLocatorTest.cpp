#include "AddonLocator.h"

#include "HostTestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(AddonLocator, LooksInTheFoldersInOrderWithOrWithoutSuffix)
{
    TempFolder first, second;
    write_file(second / "OrrenKorve.so", "x");
    write_file(first / "Other.so", "x");
    write_file(second / "Other.so", "x");
    write_file(second / "Plain", "x");
    std::vector<AddonFolder> folders { first.Path(), second.Path() };
    std::string error;

    EXPECT_EQ(AddonLocator::Resolve("", folders, &error), second / "OrrenKorve.so");
    EXPECT_EQ(AddonLocator::Resolve("Other", folders, &error), first / "Other.so");
    EXPECT_EQ(AddonLocator::Resolve("Other.so", folders, &error), first / "Other.so");
    EXPECT_EQ(AddonLocator::Resolve("Plain", folders, &error), second / "Plain");
    // A path is taken as it is, found or not: loading it says what is wrong.
    EXPECT_EQ(AddonLocator::Resolve("./nowhere.so", folders, &error), "./nowhere.so");
}

TEST(AddonLocator, NamesWhatItLookedForWhenNothingIsThere)
{
    TempFolder folder;
    // A folder of the add-on's name is not an add-on.
    std::filesystem::create_directory(folder / "Missing.so");
    std::string error;
    EXPECT_EQ(AddonLocator::Resolve("Missing", { folder.Path() }, &error), "");
    EXPECT_NE(error.find("Missing"), std::string::npos) << error;
    EXPECT_NE(error.find(folder.Path()), std::string::npos) << error;
}

TEST(AddonLocator, DefaultFoldersAreFoundFromTheProgramsOwnPlace)
{
    // No folder fixed when the program was built: an install under another prefix, or one
    // unpacked elsewhere, must never reach into the configured one.
    std::string own = AddonLocator::ProgramFolder();
    ASSERT_FALSE(own.empty());
    std::string above = std::filesystem::path(own).parent_path().string();
    std::vector<std::string> folders = AddonLocator::DefaultFolders();
    // In the build folder: saverhost's own, which holds the add-ons.
    EXPECT_EQ(folders, std::vector<std::string> { own });
    for (const std::string& folder : folders)
        EXPECT_EQ(folder.rfind(above + "/", 0), 0u) << folder;
}

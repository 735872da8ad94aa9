#include "AddonLocator.h"

#include "HostTestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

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

// The search folders in order, each once; a relative entry comes refused, never searched.
TEST(AddonLocator, SearchFoldersComeInTheirOrder)
{
    TempFolder dir;
    const std::string own = dir / "own", home = dir / "home", bin = dir / "bin";
    const std::string user = home + "/.local/lib/saverhost/add-ons";
    const std::string local = SAVERHOST_LOCAL_ADDON_DIR;
    const struct {
        const char* what;
        std::optional<std::string> path;
        std::optional<std::string> home;
        std::string program;
        std::vector<std::string> folders;
    } cases[] = {
        { "nothing set", std::nullopt, std::nullopt, bin, { bin, local } },
        { "a home", std::nullopt, home, bin, { user, bin, local } },
        { "a relative home", std::nullopt, std::string("home"), bin, { bin, local } },
        { "the path first", own + "::" + own + "/", home, bin, { own, user, bin, local } },
        { "a folder named twice", bin + ":" + own, home, bin, { bin, own, user, local } },
        { "a relative entry", "add-ons:" + own, home, bin, { "add-ons", own, user, bin, local } },
        { "under /usr/local", std::nullopt, std::nullopt, "/usr/local/bin", { "/usr/local/bin" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AddonFolder> found = AddonLocator::SearchFolders(
            c.path ? c.path->c_str() : nullptr, c.home ? c.home->c_str() : nullptr, c.program);
        std::vector<std::string> paths;
        for (const AddonFolder& folder : found) {
            paths.push_back(folder.path);
            // Missing folders are not refused; the relative entry is.
            EXPECT_EQ(folder.refusal.empty(), folder.path[0] == '/') << folder.refusal;
        }
        EXPECT_EQ(paths, c.folders);
    }
}

// Resolve skips a refused folder, and says its refusal when it holds the name or nothing is found.
TEST(AddonLocator, ARefusedFolderIsSkippedAndItsRefusalSaid)
{
    TempFolder refused, searched;
    write_file(refused / "Both.so", "x");
    write_file(refused / "Only.so", "x");
    write_file(searched / "Both.so", "x");
    write_file(searched / "Other.so", "x");
    const std::vector<AddonFolder> folders { { refused.Path(), "refused here" }, searched.Path() };
    const struct {
        const char* name;
        std::string path;
        std::vector<std::string> notes;
    } cases[] = {
        { "Both", searched / "Both.so", { "refused here" } },
        { "Other", searched / "Other.so", {} },
        { "Only", "", { "refused here" } },
        { "Nowhere", "", { "refused here" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::vector<std::string> notes;
        EXPECT_EQ(AddonLocator::Resolve(c.name, folders, &error, &notes), c.path);
        EXPECT_EQ(notes, c.notes);
        // Nothing found: the folders searched, the refused one not among them.
        EXPECT_EQ(error,
            c.path.empty() ? "add-on '" + std::string(c.name) + "' not found in " + searched.Path()
                           : "");
    }
}

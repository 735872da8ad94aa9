// `saverhost list`: the add-ons of the search folders with what their resources say, read
// without loading them; files that cannot be read are listed with the reason, not fatal.
#include "ListCommand.h"

#include "ChildProcess.h"
#include "ElfImage.h"
#include "TempFolder.h"
#include "format/ResourceContainer.h"
#include "support/TypeCodes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The listing's line for `name`, or empty.
std::string line_of(const std::string& listing, const std::string& name)
{
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 4 && line.compare(4, name.size() + 1, name + " ") == 0)
            return line;
    }
    return std::string();
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ListCommand : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(ORREN_KORVE).empty())
            GTEST_SKIP() << "OrrenKorve.so is not built";
        fAddon = read_bytes(ORREN_KORVE);
        ASSERT_GT(fAddon.size(), 4096u);
    }

    std::string fAddon;
    TempFolder fDir;
};

TEST_F(ListCommand, EveryAddonWithItsVersionOrWhyItCannotBeRead)
{
    struct Case {
        const char* file;
        std::string bytes;
        const char* shows; // in the add-on's line
    };
    const Case cases[] = {
        { "Good.so", fAddon,
            "1.0.1    \"OrrenKorve 1.0.1, a Julia-set screen saver by Vera Quist, 2026\"" },
        { "Text.so", "just some text\n", "-        cannot be read: not an ELF file" },
        { "Header.so", fAddon.substr(0, 40), "-        cannot be read: truncated ELF header" },
        // The section table lies at the end of the file.
        { "Half.so", fAddon.substr(0, fAddon.size() / 2),
            "-        cannot be read: ELF section table outside the file" },
    };
    for (const Case& c : cases)
        write_bytes(fDir.File(c.file), c.bytes);
    // Neither is an add-on: a library beside the add-ons, and a file of another kind.
    write_bytes(fDir.File("libhelper.so"), fAddon);
    write_bytes(fDir.File("notes.txt"), "not an add-on");
    std::filesystem::create_directory(fDir.File("Folder.so"));

    std::string listing = list_addons(
        { fDir.File("missing"), fDir.Path(), fDir.File("missing-too") }, fDir.File("Good.so"));
    for (const Case& c : cases) {
        std::string name = std::string(c.file).substr(0, std::string(c.file).size() - 3);
        std::string line = line_of(listing, name);
        SCOPED_TRACE(listing);
        ASSERT_FALSE(line.empty()) << name;
        EXPECT_NE(line.find(c.shows), std::string::npos) << line;
        EXPECT_EQ(line[2], name == "Good" ? '*' : ' ') << line;
    }
    EXPECT_EQ(listing.find("libhelper"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("notes"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Folder"), std::string::npos) << listing;
    // Every folder searched is shown, one that does not exist too.
    EXPECT_EQ(
        listing.rfind(fDir.File("missing") + ": no such folder\n" + fDir.Path() + ":\n", 0), 0u)
        << listing;
    EXPECT_NE(
        listing.find("\n" + fDir.File("missing-too") + ": no such folder\n"), std::string::npos)
        << listing;
}

TEST_F(ListCommand, FoldersInSearchOrderAndNothingFound)
{
    std::filesystem::create_directory(fDir.File("a"));
    std::filesystem::create_directory(fDir.File("b"));
    std::filesystem::create_directory(fDir.File("empty"));
    write_bytes(fDir.File("b/Second.so"), fAddon);
    write_bytes(fDir.File("a/First.so"), fAddon);
    std::string listing = list_addons({ fDir.File("b"), fDir.File("empty"), fDir.File("a") }, "");
    size_t b = listing.find(fDir.File("b") + ":\n");
    size_t a = listing.find(fDir.File("a") + ":\n");
    ASSERT_NE(b, std::string::npos) << listing;
    ASSERT_NE(a, std::string::npos) << listing;
    EXPECT_LT(b, a);
    EXPECT_NE(listing.find("\n" + fDir.File("empty") + ": no add-ons\n"), std::string::npos)
        << listing;
    // No default: nothing marked.
    EXPECT_EQ(listing.find('*'), std::string::npos) << listing;

    EXPECT_EQ(list_addons({ fDir.File("empty") }, ""),
        fDir.File("empty") + ": no add-ons\nno add-ons found\n");
}

// A file built to attack the terminal: a resource named with escape sequences, too large to be
// read, so that its name ends up in the reason the listing prints.
TEST_F(ListCommand, ReasonsFromTheFileArePrintedEscaped)
{
    const std::string hostile = "\x1b]0;PWNED\x07\x1b[2J\nforged";
    std::vector<uint8> container;
    std::string error;
    ASSERT_EQ(ResourceContainer::Encode(
                  { { hostile, B_MIME_STRING_TYPE, 1, { 'x', 0 } } }, &container, &error),
        B_OK)
        << error;
    // The first entry's size, past the limit.
    const uint32 size = ResourceContainer::kMaxDataBytes + 1;
    for (int i = 0; i < 4; i++)
        container[ResourceContainer::kHeaderSize + 12 + i] = uint8(size >> (8 * i));
    ElfImage image;
    image.AddSection(ResourceContainer::kSectionName, container);
    std::vector<uint8> bytes = image.Build();
    write_bytes(fDir.File("Hostile.so"), std::string(bytes.begin(), bytes.end()));

    std::string listing = list_addons({ fDir.Path() }, "");
    for (char c : listing)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c) << " in " << listing;
    EXPECT_NE(line_of(listing, "Hostile")
                  .find("cannot be read: resource \"\\x1b]0;PWNED\\x07\\x1b[2J\\x0aforged\" is "
                        "too large"),
        std::string::npos)
        << listing;
}

TEST(ListCommandLine, TakesNoArguments)
{
    TempFolder dir;
    ChildResult r = run_child(dir.Path(), SAVERHOST, { "list", "OrrenKorve" });
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("'list' takes no options"), std::string::npos) << r.err;
    r = run_child(dir.Path(), SAVERHOST, { "list" });
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

} // namespace

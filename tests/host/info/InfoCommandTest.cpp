// `saverhost info` run as a process: the metadata of the real add-on, its icons as PNG files, and
// files that are not add-ons, truncated or built to mislead the reader.
#include "ChildProcess.h"
#include "ElfImage.h"
#include "PngReader.h"
#include "TempFolder.h"
#include "app/BMessage.h"
#include "format/AppVersionRecord.h"
#include "format/ResourceContainer.h"
#include "interface/ColorMap.h"
#include "support/TypeCodes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

using Bytes = std::vector<uint8>;

// Truncation matters because tests write case after case to one path: a shorter file must not keep
// the tail of a longer one.
void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives empty bytes rather than a failure, so callers must check that
// the file was made, as the objcopy test does through the exit status.
Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts "info" before the arguments and runs the program as a child in the test's folder, so that a
// crash in the reader shows up as a result to check instead of ending the test program.
ChildResult run_info(const TempFolder& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> all { "info" };
    all.insert(all.end(), args.begin(), args.end());
    return run_child(dir.Path(), SAVERHOST, all);
}

// Counts line ends, not lines: "a\nb" gives 1, and an error message without its final newline
// gives 0. A check for one line therefore also asks for the newline.
int count_lines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// One row of the printed table. The type keeps its printed form, quotes included, as in 'MIMS', or
// a hex number such as 0x01020304.
struct PrintedResource {
    std::string type;
    int id = 0;
    size_t size = 0;
    std::string value;
};

// The table that follows the header lines: NAME TYPE ID SIZE VALUE.
std::map<std::string, PrintedResource> parse_table(const std::string& out)
{
    std::map<std::string, PrintedResource> table;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line); // "<path>: N resources"
    std::getline(lines, line); // column titles
    while (std::getline(lines, line)) {
        // Reports of written icon files are not rows of the table.
        if (line.rfind("wrote ", 0) == 0)
            continue;
        std::istringstream fields(line);
        std::string name;
        PrintedResource resource;
        // Splitting at white space works only while names print without spaces, so test resources
        // must not have spaces in their names.
        fields >> name >> resource.type >> resource.id >> resource.size;
        // The value may hold spaces, so it is the whole rest of the line without its leading
        // blanks. A row without a value gives an empty string, as erasing up to npos clears it.
        std::getline(fields, resource.value);
        resource.value.erase(0, resource.value.find_first_not_of(' '));
        // Rows are keyed by name, so a second row of the same name replaces the first and the
        // table's size counts distinct names.
        table[name] = resource;
    }
    return table;
}

// Gives the expected bytes of an empty message from BMessage itself, so the tests need no size or
// contents written out by hand.
Bytes flattened_empty_message()
{
    BMessage empty;
    Bytes bytes(size_t(empty.FlattenedSize()));
    empty.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size()));
    return bytes;
}

// String resources are stored with their terminating zero, which counts in the size: the 31
// characters of the add-on's signature make 32 bytes.
Bytes string_bytes(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// A full, well-formed set of resources like the add-on's, made by the container's own encoder.
std::vector<ResourceEntry> sample_entries()
{
    version_info app;
    // All five numbers differ, so a reader that swaps two fields prints a visibly wrong version.
    app.major = 2, app.middle = 3, app.minor = 4, app.variety = 5, app.internal = 6;
    app.short_info = "Sample 2.3.4";
    app.long_info = "Sample 2.3.4, a test";
    Bytes version;
    // The second, default-made version_info is the system version, which the tests expect to be
    // printed as all zero.
    AppVersionRecord::Encode(app, version_info(), &version, nullptr);
    // Little-endian bytes of 0x12345678. Four different bytes reveal a wrong byte order, which
    // equal ones would hide.
    Bytes flags { 0x78, 0x56, 0x34, 0x12 };
    // The mini icon is transparent throughout and the large one gets a single transparent pixel
    // below, so the printed counts must be 256 and 1.
    Bytes large(32 * 32, 0), mini(16 * 16, B_TRANSPARENT_INDEX);
    large[0] = B_TRANSPARENT_INDEX;
    return {
        { "BEOS:APP_SIG", B_MIME_STRING_TYPE, 1, string_bytes("application/x-vnd.test") },
        { "BEOS:FILE_TYPES", B_MESSAGE_TYPE, 1, flattened_empty_message() },
        { "BEOS:APP_VERSION", B_APP_VERSION_TYPE, 1, version },
        { "BEOS:APP_FLAGS", B_APP_FLAGS_TYPE, 1, flags },
        { "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 101, large },
        { "BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 101, mini },
    };
}

// A failed encoding marks the test as failed but does not stop it; the container is returned as
// the encoder left it.
Bytes encode(const std::vector<ResourceEntry>& entries)
{
    Bytes container;
    std::string error;
    EXPECT_EQ(ResourceContainer::Encode(entries, &container, &error), B_OK) << error;
    return container;
}

// The .text section comes first so that the reader has to find the resource section by its name
// and not by its place.
Bytes elf_with(const Bytes& section, ElfImage::Options options = {})
{
    ElfImage image(options);
    image.AddSection(".text", Bytes(24, 0x90));
    image.AddSection(ResourceContainer::kSectionName, section);
    return image.Build();
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own temporary
// folder and file names can repeat between tests.
class InfoTest : public testing::Test {
protected:
    TempFolder fDir;
};

// --- The real add-on -----------------------------------------------------------------------

TEST_F(InfoTest, PrintsEveryResourceOfTheAddOn)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    ChildResult result = run_info(fDir, { ORREN_KORVE });
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::map<std::string, PrintedResource> table = parse_table(result.out);

    struct Expected {
        const char* name;
        const char* type;
        int id;
        size_t size; // 0: not checked here
        std::string value;
    };
    const Expected expected[] = {
        { "BEOS:APP_SIG", "'MIMS'", 1, 32, "\"application/x-vnd.vq-OrrenKorve\"" },
        { "BEOS:TYPE", "'MIMS'", 2, 34, "\"application/x-vnd.Be-peexecutable\"" },
        { "BEOS:FILE_TYPES", "'MSGG'", 1, flattened_empty_message().size(),
            "message, what 0x00000000, 0 fields" },
        { "BEOS:APP_VERSION", "'APPV'", 1, 680,
            "version 1.0.1, variety 0, internal 0, short \"OrrenKorve 1.0.1\", long \"OrrenKorve "
            "1.0.1, a Julia-set screen saver by Vera Quist, 2026\"; system version all zero" },
        { "BEOS:L:STD_ICON", "'ICON'", 101, 1024, "icon 32x32, 8 bits a pixel, " },
        { "BEOS:M:STD_ICON", "'MICN'", 101, 256, "icon 16x16, 8 bits a pixel, " },
        { "BEOS:APP_FLAGS", "'APPF'", 1, 4, "flags 0x00000000" },
    };
    // The table's size counts distinct names while the header line states the program's own count;
    // checking both also catches an additional resource that repeats a name.
    EXPECT_EQ(table.size(), std::size(expected)) << result.out;
    EXPECT_NE(result.out.find(": 7 resources\n"), std::string::npos) << result.out;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        auto found = table.find(e.name);
        // Must be an assertion that stops the test, because the lines below go through the
        // iterator.
        ASSERT_NE(found, table.end()) << result.out;
        EXPECT_EQ(found->second.type, e.type);
        EXPECT_EQ(found->second.id, e.id);
        EXPECT_EQ(found->second.size, e.size);
        // Icons: the transparent count depends on the picture; the rest is fixed.
        if (std::string(e.type) == "'ICON'" || std::string(e.type) == "'MICN'")
            EXPECT_EQ(found->second.value.rfind(e.value, 0), 0u) << found->second.value;
        else
            EXPECT_EQ(found->second.value, e.value);
    }
}

// binutils reads the same section bytes as our own ELF reader, and they decode field by field as
// the metadata says, independently of the formatter.
TEST_F(InfoTest, SectionReadByObjcopyDecodesToTheMetadata)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    if (!program_in_path("objcopy"))
        GTEST_SKIP() << "objcopy is not installed";
    std::string dumped = fDir.File("section.bin");
    // Binary output holds only allocated sections, so the resource section is marked as such for
    // the dump; otherwise its bytes would be left out of the file.
    ChildResult dump = run_child(fDir.Path(), "objcopy",
        { "-O", "binary", "--only-section=.saver_resources", "--set-section-flags",
            ".saver_resources=alloc", ORREN_KORVE, dumped });
    ASSERT_EQ(dump.exitStatus, 0) << dump.err;
    Bytes section = read_file(dumped);
    std::vector<ResourceEntry> entries;
    std::string error;
    ASSERT_EQ(ResourceContainer::Decode(section.data(), section.size(), &entries, &error), B_OK)
        << error;
    ASSERT_EQ(entries.size(), 7u);

    // Type and id together identify a resource, as the container refuses two entries that share
    // both. The returned pointer reaches into the entries vector, which must stay unchanged while
    // it is in use.
    auto find = [&](type_code type, int32 id) -> const ResourceEntry* {
        for (const ResourceEntry& entry : entries) {
            if (entry.type == type && entry.id == id)
                return &entry;
        }
        return nullptr;
    };
    const ResourceEntry* version = find(B_APP_VERSION_TYPE, 1);
    ASSERT_NE(version, nullptr);
    // Guards the fixed offsets read below. One version takes 340 bytes: five 4-byte numbers, a
    // 64-byte short string at 20 and a 256-byte long string at 84. The record holds two of them,
    // the add-on's and the system's.
    ASSERT_EQ(version->data.size(), 680u);
    const uint8* v = version->data.data();
    // The top byte is widened to uint32 before its shift: as a plain int, a byte of 0x80 or more
    // would not fit after moving up 24 bits.
    auto le32 = [](const uint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32(p[3]) << 24; };
    EXPECT_EQ(le32(v + 0), 1u); // major
    EXPECT_EQ(le32(v + 4), 0u); // middle
    EXPECT_EQ(le32(v + 8), 1u); // minor
    EXPECT_EQ(le32(v + 12), 0u); // variety
    EXPECT_EQ(le32(v + 16), 0u); // internal
    EXPECT_STREQ(reinterpret_cast<const char*>(v + 20), "OrrenKorve 1.0.1");
    std::string longInfo(reinterpret_cast<const char*>(v + 84));
    for (const char* part : { "OrrenKorve", "1.0.1", "Vera Quist", "2026" })
        EXPECT_NE(longInfo.find(part), std::string::npos) << longInfo;
    EXPECT_EQ(Bytes(v + 340, v + 680), Bytes(340, 0)) << "the system version is all zero";

    const ResourceEntry* types = find(B_MESSAGE_TYPE, 1);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->name, "BEOS:FILE_TYPES");
    BMessage message;
    // The message is checked twice: it must unflatten to an empty one, and further down its bytes
    // must equal a freshly flattened empty message.
    ASSERT_EQ(
        message.Unflatten(reinterpret_cast<const char*>(types->data.data()), types->data.size()),
        B_OK);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(types->data, flattened_empty_message());

    const ResourceEntry* flags = find(B_APP_FLAGS_TYPE, 1);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->data, Bytes(4, 0));
    for (type_code type : { B_LARGE_ICON_TYPE, B_MINI_ICON_TYPE }) {
        const ResourceEntry* icon = find(type, 101);
        ASSERT_NE(icon, nullptr);
        // A real picture: several colours and some transparency, nothing outside the map's use.
        std::set<uint8> indices(icon->data.begin(), icon->data.end());
        // The set drops repeated indices, so its size is the number of different colours. An icon
        // of one flat colour would have the right length yet fail here.
        EXPECT_GE(indices.size(), 4u);
        EXPECT_TRUE(indices.count(B_TRANSPARENT_INDEX));
    }
}

// Reads the written PNG files back and compares pixels, so both the conversion from the colour map
// and the treatment of transparent pixels are covered.
TEST_F(InfoTest, WritesBothIconsAsPngs)
{
    if (std::string(ORREN_KORVE).empty())
        GTEST_SKIP() << "OrrenKorve.so is not built";
    std::string icons = fDir.File("icons/sub"); // made when missing
    ChildResult result = run_info(fDir, { "--icons", icons, ORREN_KORVE });
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    const struct {
        const char* file;
        int32 side;
    } cases[] = { { "STD_ICON-large.png", 32 }, { "STD_ICON-mini.png", 16 } };
    std::set<uint32> allowed;
    // Packs a colour as 0xRRGGBB and leaves alpha out, so pixels are compared by their visible
    // colour alone.
    auto key = [](rgb_color c) { return uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue; };
    for (int i = 0; i < 256; i++) {
        // The transparent index is left out because it stands for no colour of its own: such
        // pixels must appear as the white or grey of the chequer.
        if (i != B_TRANSPARENT_INDEX)
            allowed.insert(key(color_for_index(uint8(i))));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<rgb_color> pixels;
        int32 width = 0, height = 0;
        std::string error;
        ASSERT_EQ(read_png((icons + "/" + c.file).c_str(), &pixels, &width, &height, &error), B_OK)
            << error;
        EXPECT_EQ(width, c.side);
        EXPECT_EQ(height, c.side);
        // The icons are discs: their corners are transparent, shown as the chequer's white and
        // grey squares.
        EXPECT_EQ(key(pixels[0]), 0xffffffu);
        // Pixels 0 and 4 both lie in the top row and must fall on squares of different colour, at
        // either icon size.
        EXPECT_EQ(key(pixels[4]), 0xccccccu);
        std::set<uint32> seen;
        for (const rgb_color& p : pixels) {
            seen.insert(key(p));
            EXPECT_TRUE(allowed.count(key(p)) || key(p) == 0xffffffu || key(p) == 0xccccccu)
                << "a colour outside the colour map";
        }
        // The corners already supply white and grey, so at least three more colours must come from
        // the picture.
        EXPECT_GE(seen.size(), 5u);
    }
}

// --- Well-formed files of other shapes ---------------------------------------------------------

TEST_F(InfoTest, ReadsEveryElfClassAndByteOrder)
{
    // One container serves all cases. The ELF byte order applies to the headers around it, not to
    // the container's own numbers, so every case must print the same values.
    Bytes container = encode(sample_entries());
    const struct {
        const char* name;
        ElfImage::Options options;
    } cases[] = {
        { "64-bit little-endian", { true, false, false } },
        { "32-bit little-endian", { false, false, false } },
        { "64-bit big-endian", { true, true, false } },
        { "32-bit big-endian", { false, true, false } },
        { "extended section numbering", { true, false, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = fDir.File("addon.so");
        write_file(path, elf_with(container, c.options));
        ChildResult result = run_info(fDir, { path });
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        std::map<std::string, PrintedResource> table = parse_table(result.out);
        EXPECT_EQ(table.size(), 6u);
        EXPECT_EQ(table["BEOS:APP_SIG"].value, "\"application/x-vnd.test\"");
        EXPECT_EQ(table["BEOS:APP_VERSION"].value,
            "version 2.3.4, variety 5, internal 6, short \"Sample 2.3.4\", long \"Sample "
            "2.3.4, a test\"; system version all zero");
        // The stored bytes 78 56 34 12 must read as this number in the big-endian files too.
        EXPECT_EQ(table["BEOS:APP_FLAGS"].value, "flags 0x12345678");
        EXPECT_EQ(table["BEOS:M:STD_ICON"].value, "icon 16x16, 8 bits a pixel, 256 transparent");
        EXPECT_EQ(table["BEOS:L:STD_ICON"].value, "icon 32x32, 8 bits a pixel, 1 transparent");
    }
}

TEST_F(InfoTest, StringsFromTheFileArePrintedEscaped)
{
    // Covers the forms a printed value can take: a quoted string with awkward bytes, a type code
    // of printable letters that gets raw output, and a type code without printable letters, which
    // is shown as a hex number.
    std::vector<ResourceEntry> entries = {
        { "BEOS:APP_SIG", B_MIME_STRING_TYPE, 1, string_bytes("a\"b\\c\x1b[2J\n\xff") },
        { "odd:raw", make_type_code('z', 'z', 'z', 'z'), -7, Bytes { 1, 2, 3 } },
        { "odd:code", 0x01020304, 3, Bytes(40, 0xab) },
    };
    std::string path = fDir.File("addon.so");
    write_file(path, elf_with(encode(entries)));
    ChildResult result = run_info(fDir, { path });
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::map<std::string, PrintedResource> table = parse_table(result.out);
    // No control character from the file reaches the terminal.
    EXPECT_EQ(table["BEOS:APP_SIG"].value, "\"a\\\"b\\\\c\\x1b[2J\\x0a\\xff\"");
    EXPECT_EQ(table["odd:raw"].type, "'zzzz'");
    EXPECT_EQ(table["odd:raw"].id, -7);
    EXPECT_EQ(table["odd:raw"].value, "raw 01 02 03");
    EXPECT_EQ(table["odd:code"].type, "0x01020304");
    // Only the start is compared, which leaves open how much of a long raw value is shown.
    EXPECT_EQ(table["odd:code"].value.substr(0, 8), "raw ab a");
    // Bytes of 0x80 and more fail whether char is signed or not: they are either negative, and so
    // below 0x20, or above 0x7e.
    for (char c : result.out)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
}

// Terminal escapes in resource names: one would clear the screen, one set the window's title.
TEST_F(InfoTest, NamesAndReasonsFromTheFileArePrintedEscaped)
{
    // Accepts the characters from space to tilde and the newline that ends a line of output.
    auto printable = [](const std::string& text) {
        for (char c : text) {
            if (c != '\n' && (c < 0x20 || c >= 0x7f))
                return false;
        }
        return true;
    };
    {
        std::vector<ResourceEntry> entries = {
            { "clear\x1b[2J\x1b[H", B_MIME_STRING_TYPE, 1, string_bytes("x") },
            { "title\x1b]0;owned\x07\\", make_type_code('z', 'z', 'z', 'z'), 2, Bytes { 1 } },
        };
        std::string path = fDir.File("names.so");
        write_file(path, elf_with(encode(entries)));
        ChildResult result = run_info(fDir, { path });
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(printable(result.out)) << result.out;
        std::map<std::string, PrintedResource> table = parse_table(result.out);
        // The lookup uses the escaped spelling. It has no spaces, so parse_table returns the whole
        // name as the key.
        EXPECT_EQ(table.count("clear\\x1b[2J\\x1b[H"), 1u) << result.out;
        EXPECT_EQ(table.count("title\\x1b]0;owned\\x07\\\\"), 1u) << result.out;
    }
    {
        // A value that does not decode: the reason names the resource, escaped too.
        std::vector<ResourceEntry> entries = {
            { "bad\x1b[2J", B_APP_FLAGS_TYPE, 1, Bytes { 1, 2, 3 } },
        };
        std::string path = fDir.File("reason.so");
        write_file(path, elf_with(encode(entries)));
        ChildResult result = run_info(fDir, { path });
        // Three bytes cannot be a flags value, so the file is refused, and the name then reaches
        // the terminal through the error line instead of the table.
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_TRUE(printable(result.err)) << result.err;
        EXPECT_NE(result.err.find("bad\\x1b[2J"), std::string::npos) << result.err;
    }
}

// The icon's file name comes from the resource name, which may contain path parts. Both icons must
// still be written, but straight into the requested folder.
TEST_F(InfoTest, IconNamesFromTheFileCannotLeaveTheIconFolder)
{
    std::vector<ResourceEntry> entries = {
        { "../../escape", B_LARGE_ICON_TYPE, 1, Bytes(32 * 32, 0) },
        { "a/../../b", B_MINI_ICON_TYPE, 1, Bytes(16 * 16, 0) },
    };
    std::string path = fDir.File("addon.so");
    write_file(path, elf_with(encode(entries)));
    std::string icons = fDir.File("deep/icons");
    ChildResult result = run_info(fDir, { "--icons", icons, path });
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    int inside = 0;
    // The walk starts one level above the icon folder because "a/../../b", taken literally, would
    // end up in "deep" itself.
    for (const auto& file : std::filesystem::recursive_directory_iterator(fDir.File("deep"))) {
        if (file.is_regular_file()) {
            EXPECT_EQ(file.path().parent_path().string(), icons);
            inside++;
        }
    }
    EXPECT_EQ(inside, 2);
    // Two steps up from deep/icons is the test folder, where "../../escape" would land if it were
    // used as a path.
    EXPECT_FALSE(std::filesystem::exists(fDir.File("escape-large.png")));
}

// --- Files that are not add-ons, or broken ones
// ---------------------------------------------------

struct BrokenFile {
    // Shown in the trace when a case fails.
    const char* name;
    const char* reason; // in the error line
    // Builds the bytes when the case runs, so each case changes its own copy.
    std::function<Bytes()> make;
};

// A valid image and its layout, to be broken in one place.
struct Sample {
    // Kept beside the bytes because its offset getters describe exactly this build; they tell a
    // case which bytes to change.
    ElfImage image;
    Bytes bytes;
    size_t section = 0;
};

// Like elf_with, but it also returns the layout. The resource section has index 2, after the null
// section and .text.
Sample sample(const Bytes& container, ElfImage::Options options = {})
{
    Sample s { ElfImage(options), {}, 0 };
    s.image.AddSection(".text", Bytes(24, 0x90));
    s.section = s.image.AddSection(ResourceContainer::kSectionName, container);
    s.bytes = s.image.Build();
    return s;
}

// Breaks one field of the sample container, then wraps it in a valid ELF file.
Bytes broken_container(const std::function<void(Bytes&)>& breakIt)
{
    // The container is damaged after encoding, since the encoder might refuse bad input, and the
    // ELF file is built around it afterwards. The file structure is therefore sound and the error
    // has to come from the container's reader.
    Bytes container = encode(sample_entries());
    breakIt(container);
    return sample(container).bytes;
}

// Reads a little-endian number byte by byte, so the result does not depend on the host's byte
// order or on alignment.
uint32 get32(const Bytes& bytes, size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16
        | uint32(bytes[offset + 3]) << 24;
}

// The counterpart of get32: 0x01020304 is stored as 04 03 02 01. The bytes must already exist, as
// nothing is resized.
void put32(Bytes& bytes, size_t offset, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[offset + size_t(i)] = uint8(value >> (8 * i));
}

// Offset of entry `i`'s fields in the container.
constexpr size_t entry_field(size_t i, size_t field)
{
    // As the cases below use them, an entry's fields are the type at 0, the id at 4, the data
    // offset at 8, the data size at 12 and a 64-byte name at 16. In the container's header the
    // version is at 4, the entry count at 8 and the total size at 12.
    return ResourceContainer::kHeaderSize + i * ResourceContainer::kEntrySize + field;
}

// Makes a file whose ELF structure and container are both valid, so that only the value of its
// single resource can be refused.
Bytes with_entry(ResourceEntry entry)
{
    return sample(encode({ std::move(entry) })).bytes;
}

// The cases go from the outside in: the file as a whole, the ELF header and section table, the
// container, and finally single values. Each reason is a piece of the expected error line, so
// changing a message in the reader means changing it here. The list is built once, on the first
// call.
const std::vector<BrokenFile>& broken_files()
{
    static const std::vector<BrokenFile> files = {
        { "empty file", "not an ELF file", [] { return Bytes(); } },
        { "text file", "not an ELF file",
            [] { return string_bytes("#!/bin/sh\necho not an add-on\n"); } },
        { "random bytes", "not an ELF file",
            [] {
                // The fixed seed gives the same bytes in every run, so a failure can be repeated.
                std::mt19937 generator(1234);
                Bytes bytes(4096);
                for (uint8& b : bytes)
                    b = uint8(generator());
                return bytes;
            } },
        { "ELF magic only", "truncated ELF header",
            [] {
                return Bytes { 0x7f, 'E', 'L', 'F' };
            } },
        { "unknown ELF class", "unknown ELF class",
            [] {
                Sample s = sample(encode(sample_entries()));
                // Byte 4 of the header is the class, where ElfImage writes 1 for 32-bit or 2 for
                // 64-bit.
                s.bytes[4] = 9;
                return s.bytes;
            } },
        { "truncated ELF header", "truncated ELF header",
            [] {
                Bytes b = sample(encode(sample_entries())).bytes;
                // Leaves the class byte readable but cuts the 64-byte header short.
                b.resize(40);
                return b;
            } },
        { "truncated section table", "ELF section table outside the file",
            [] {
                Sample s = sample(encode(sample_entries()));
                // The table still begins inside the file, but its first record is cut after 10
                // bytes; a check of the start offset alone would let it through.
                s.bytes.resize(s.image.TableOffset() + 10);
                return s.bytes;
            } },
        { "section table offset past the end", "ELF section table outside the file",
            [] {
                Sample s = sample(encode(sample_entries()));
                // Far past the end, yet small enough that adding the table's size does not
                // overflow.
                s.image.Put(&s.bytes, s.image.ShoffField(), 8, uint64(1) << 62);
                return s.bytes;
            } },
        { "section table offset wraps around", "ELF section table outside the file",
            [] {
                Sample s = sample(encode(sample_entries()));
                // The offset is 2^64 - 9. Adding the four records of 64 bytes wraps round to 247,
                // which lies inside the file, so a reader that only compares offset plus size with
                // the file's length would accept it.
                s.image.Put(&s.bytes, s.image.ShoffField(), 8, ~uint64(0) - 8);
                return s.bytes;
            } },
        { "section count past the end", "ELF section table outside the file",
            [] {
                Sample s = sample(encode(sample_entries()));
                // 65279 records of 64 bytes need over 4 million bytes. The number stays just below
                // 0xff00, where ELF's reserved section indices begin.
                s.image.Put(&s.bytes, s.image.ShnumField(), 2, 0xfeff);
                return s.bytes;
            } },
        { "extended section count past the end", "bad ELF section count",
            [] {
                Sample s = sample(encode(sample_entries()), { true, false, true });
                // With extended numbering the header's own count is 0 and the real one is in the
                // size field of section 0, so that is the field to spoil.
                s.image.Put(&s.bytes, s.image.RecordOffset(0) + s.image.SectionSizeField(), 8,
                    uint64(1) << 40);
                return s.bytes;
            } },
        { "section header size too small", "bad ELF section header size",
            [] {
                Sample s = sample(encode(sample_entries()));
                // 0x3a is the place of the record size in a 64-bit header; a record there needs 64
                // bytes.
                s.image.Put(&s.bytes, 0x3a, 2, 16);
                return s.bytes;
            } },
        { "name table index out of range", "bad ELF section name table index",
            [] {
                Sample s = sample(encode(sample_entries()));
                // The sample has four sections, so 3 is the highest valid index.
                s.image.Put(&s.bytes, s.image.ShstrndxField(), 2, 77);
                return s.bytes;
            } },
        { "no resource section", "no .saver_resources section",
            [] {
                ElfImage image;
                image.AddSection(".text", Bytes(24, 0x90));
                return image.Build();
            } },
        { "resource section name outside the name table", "no .saver_resources section",
            [] {
                Sample s = sample(encode(sample_entries()));
                // The name offset is the first field of the record. A name that cannot be read
                // matches nothing, so the reason is the same as for a file without the section.
                s.image.Put(&s.bytes, s.image.RecordOffset(s.section), 4, 0x7fffffff);
                return s.bytes;
            } },
        { "resource section past the end", "section lies outside the file",
            [] {
                Sample s = sample(encode(sample_entries()));
                // The section now starts 8 bytes before the end of the file, so its start is valid
                // and only its end lies outside.
                s.image.Put(&s.bytes,
                    s.image.RecordOffset(s.section) + s.image.SectionOffsetField(), 8,
                    s.bytes.size() - 8);
                return s.bytes;
            } },
        { "resource section of a huge size", "section is too large",
            [] {
                Sample s = sample(encode(sample_entries()));
                // This size also reaches past the end of the file, but the expected reason is the
                // size limit's, so that check has to come before the one on the range.
                s.image.Put(&s.bytes, s.image.RecordOffset(s.section) + s.image.SectionSizeField(),
                    8, uint64(1) << 40);
                return s.bytes;
            } },
        { "resource section without contents", "has no contents in the file",
            [] {
                ElfImage image;
                // The record states 64 bytes while the image holds none, so reading them would
                // pick up whatever follows in the file.
                image.AddSection(ResourceContainer::kSectionName, Bytes(64), ElfImage::kNoBits);
                return image.Build();
            } },
        { "two resource sections", "more than one .saver_resources section",
            [] {
                ElfImage image;
                // Both sections are valid by themselves; the file is refused because nothing says
                // which one counts.
                image.AddSection(ResourceContainer::kSectionName, encode(sample_entries()));
                image.AddSection(ResourceContainer::kSectionName, encode(sample_entries()));
                return image.Build();
            } },
        { "empty resource section", "resource container truncated",
            [] { return sample(Bytes()).bytes; } },
        { "bad container magic", "bad resource container magic",
            [] { return broken_container([](Bytes& c) { c[0] = 'X'; }); } },
        { "unknown container version", "unsupported resource container version 2",
            [] { return broken_container([](Bytes& c) { put32(c, 4, 2); }); } },
        { "too many entries", "too many resources (100000)",
            [] { return broken_container([](Bytes& c) { put32(c, 8, 100000); }); } },
        { "entry table past the total size", "resource table truncated",
            [] { return broken_container([](Bytes& c) { put32(c, 8, 200); }); } },
        { "total size past the section", "resource container truncated",
            [] { return broken_container([](Bytes& c) { put32(c, 12, uint32(c.size() + 1)); }); } },
        { "data offset not aligned", "is not aligned",
            [] {
                // Moving the offset by four bytes is enough to miss the required boundary.
                return broken_container(
                    [](Bytes& c) { put32(c, entry_field(0, 8), get32(c, entry_field(0, 8)) + 4); });
            } },
        { "data inside the entry table", "lies outside the container",
            [] { return broken_container([](Bytes& c) { put32(c, entry_field(1, 8), 16); }); } },
        { "data past the end", "lies outside the container",
            [] {
                // The data starts after the header and the table, so a size equal to the whole
                // container must run past its end.
                return broken_container(
                    [](Bytes& c) { put32(c, entry_field(0, 12), uint32(c.size())); });
            } },
        { "overlapping data", "resources overlap",
            [] {
                // Entry 1 now points at the data of entry 0. That offset is aligned and inside the
                // container, so only a comparison between entries can find the fault.
                return broken_container(
                    [](Bytes& c) { put32(c, entry_field(1, 8), get32(c, entry_field(0, 8))); });
            } },
        { "unterminated name", "bad name",
            [] {
                return broken_container([](Bytes& c) {
                    // Fills all 64 bytes of the name field and so leaves no room for a terminating
                    // zero.
                    std::fill_n(c.begin() + ptrdiff_t(entry_field(0, 16)), 64, 'A');
                });
            } },
        { "empty name", "bad name",
            [] { return broken_container([](Bytes& c) { c[entry_field(0, 16)] = 0; }); } },
        { "garbage after a name", "bad name padding",
            [] { return broken_container([](Bytes& c) { c[entry_field(0, 16) + 60] = 'x'; }); } },
        { "two entries of one type and id", "two resources of type 'MIMS' and id 1",
            [] {
                return broken_container([](Bytes& c) {
                    // The first eight bytes of an entry are its type and id. The name and data of
                    // entry 1 stay as they were, so different names do not excuse the repeated
                    // pair.
                    for (size_t k = 0; k < 8; k++)
                        c[entry_field(1, 0) + k] = c[entry_field(0, 0) + k];
                });
            } },
        { "version record too short", "version record of 679 bytes, not 680",
            [] {
                // One byte short of the two 340-byte halves.
                return with_entry({ "BEOS:APP_VERSION", B_APP_VERSION_TYPE, 1, Bytes(679, 0) });
            } },
        { "version string without its end", "unterminated string in version record",
            [] {
                Bytes record(680, 0);
                // Fills the short string's 64 bytes, from 20 to 83. The zeros of the long string
                // follow directly, so a search for the end that ignores the field's limit would
                // find one there.
                std::fill_n(record.begin() + 20, 64, 'v');
                return with_entry({ "BEOS:APP_VERSION", B_APP_VERSION_TYPE, 1, record });
            } },
        { "flags of three bytes", "flags of 3 bytes, not 4",
            [] {
                return with_entry({ "BEOS:APP_FLAGS", B_APP_FLAGS_TYPE, 1, Bytes(3, 0) });
            } },
        { "large icon of the wrong size", "1000 bytes, not 1024",
            [] {
                return with_entry({ "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 101, Bytes(1000, 0) });
            } },
        { "mini icon of a large icon's size", "1024 bytes, not 256",
            [] {
                // 1024 bytes would be right for a large icon; the resource's type decides which
                // size is asked for.
                return with_entry({ "BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 101, Bytes(1024, 0) });
            } },
        { "message that does not unflatten", "message does not unflatten",
            [] {
                return with_entry({ "BEOS:FILE_TYPES", B_MESSAGE_TYPE, 1, Bytes(20, 0xee) });
            } },
        { "truncated message", "message does not unflatten",
            [] {
                Bytes message = flattened_empty_message();
                // All bytes but the last are those of a genuine message, so the reader must notice
                // the missing end and not just a bad beginning.
                message.pop_back();
                return with_entry({ "BEOS:FILE_TYPES", B_MESSAGE_TYPE, 1, message });
            } },
    };
    return files;
}

TEST_F(InfoTest, BrokenFilesGiveOneLineAndStatusOne)
{
    for (const BrokenFile& file : broken_files()) {
        SCOPED_TRACE(file.name);
        std::string path = fDir.File("broken.so");
        write_file(path, file.make());
        // Icons are requested so that the last check of the loop means something: a refused file
        // must not leave a picture behind either.
        ChildResult result = run_info(fDir, { "--icons", fDir.File("icons"), path });
        EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
        // Tells an orderly refusal from a child that was ended by a signal.
        EXPECT_EQ(result.termSignal, 0);
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        // The line must begin with the program's name and the path, so that the user can see which
        // file was refused.
        EXPECT_EQ(result.err.rfind("saverhost info: " + path + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(file.reason), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << "nothing half printed";
        EXPECT_FALSE(std::filesystem::exists(fDir.File("icons/STD_ICON-large.png")));
    }
}

TEST_F(InfoTest, EveryTruncationOfAnAddOnIsRejected)
{
    Bytes whole = sample(encode(sample_entries())).bytes;
    std::string path = fDir.File("cut.so");
    // Every cut short of the whole loses the section table (it is last), so each must fail; a
    // sample of cuts keeps the test fast.
    for (size_t length = 0; length < whole.size(); length += 1 + length / 4) {
        SCOPED_TRACE(length);
        write_file(path, Bytes(whole.begin(), whole.begin() + ptrdiff_t(length)));
        ChildResult result = run_info(fDir, { path });
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
    }
}

TEST_F(InfoTest, FilesThatCannotBeReadGiveOneLineAndStatusOne)
{
    // The folder's name ends like an add-on's, so the name alone must not decide.
    std::filesystem::create_directory(fDir.File("folder.so"));
    for (const std::string& path :
        { fDir.File("folder.so"), std::string("/dev/null"), std::string(PLATFORM_LIBRARY) }) {
        SCOPED_TRACE(path);
        ChildResult result = run_info(fDir, { path });
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

} // namespace

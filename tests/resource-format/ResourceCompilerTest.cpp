// saver_rescomp, the build tool that turns a resource source file into the container embedded in
// an add-on: what each statement produces, and a clear FILE:LINE error for each kind of mistake.
#include "ChildProcess.h"
#include "TempFolder.h"
#include "app/BMessage.h"
#include "format/AppVersionRecord.h"
#include "format/ResourceContainer.h"
#include "info/ElfSectionReader.h"
#include "info/FileByteSource.h"
#include "info/ResourceFile.h"
#include "interface/ColorMap.h"
#include "support/TypeCodes.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8>;

// Runs the resource compiler as a child process on small sources and checks its exit status, its
// error text and the bytes it writes. The fixture gives each test its own temporary folder, where
// Compile() writes a source and runs the tool, and Decoded() parses the container it left. The
// tests cover good input, mistakes in the source, the ELF object form, wrong command lines and
// endless input. They rely on three exit codes: 0 for success, 1 for a refused source and 2 for a
// wrong command line.
class ResourceCompilerTest : public testing::Test {
protected:
    ChildResult Compile(const std::string& source)
    {
        // The stream is a temporary, destroyed at the end of this statement, so the source is
        // flushed and closed before the child opens it. A named stream still open during run_child
        // could leave the tool an empty or cut file.
        std::ofstream(fDir.File("test.resources"), std::ios::binary) << source;
        return run_child(fDir.Path(), RESCOMP, { fDir.File("test.resources"), Output() });
    }
    std::string Output() const { return fDir.File("test.rsrc"); }
    // An ASSERT cannot be used in a function that returns a value, so a failed decode is recorded
    // and the entries are returned anyway. Callers must assert the number of entries before
    // indexing them.
    std::vector<ResourceEntry> Decoded()
    {
        std::ifstream in(Output(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<ResourceEntry> entries;
        std::string error;
        EXPECT_EQ(ResourceContainer::Decode(bytes.data(), bytes.size(), &entries, &error), B_OK)
            << error;
        return entries;
    }

    TempFolder fDir;
};

TEST_F(ResourceCompilerTest, EachStatementProducesItsBytes)
{
    // The raw literal passes backslashes through untouched, so it is the tool that resolves the
    // escapes. The first line is a comment, so statements begin on the second.
    ChildResult result = Compile(R"(# every kind of statement
string "S" 'MIMS' 7 "a\"b\\c\x41";
message "M" 'MSGG' -2;   # a negative id
uint32 "F" 'APPF' 1 0x12345678;
version "V" 'APPV' 1 major 1 middle 2 minor 3 variety 4 internal 5
    short "short" long "long\tone";
palette "." transparent; palette "r" 35;
palette "#" 0;
icon "I" 'ICON' 101 3 2
    ".r#"
    "#r.";
)");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<ResourceEntry> entries = Decoded();
    // Eight statements give five entries, in source order: the three palette statements only
    // define characters for the icon and store nothing themselves.
    ASSERT_EQ(entries.size(), 5u);

    EXPECT_EQ(entries[0].name, "S");
    EXPECT_EQ(entries[0].type, B_MIME_STRING_TYPE);
    EXPECT_EQ(entries[0].id, 7);
    EXPECT_EQ(entries[0].data, (Bytes { 'a', '"', 'b', '\\', 'c', 'A', 0 }));

    EXPECT_EQ(entries[1].type, B_MESSAGE_TYPE);
    EXPECT_EQ(entries[1].id, -2);
    BMessage message;
    ASSERT_EQ(message.Unflatten(
                  reinterpret_cast<const char*>(entries[1].data.data()), entries[1].data.size()),
        B_OK);
    // A message statement takes no contents, yet its data must still be a valid flattened message
    // and not zero bytes.
    EXPECT_TRUE(message.IsEmpty());

    // 0x12345678 is stored with its lowest byte first.
    EXPECT_EQ(entries[2].data, (Bytes { 0x78, 0x56, 0x34, 0x12 }));

    version_info app, system;
    ASSERT_EQ(AppVersionRecord::Decode(
                  entries[3].data.data(), entries[3].data.size(), &app, &system, nullptr),
        B_OK);
    EXPECT_EQ(app.major, 1u);
    EXPECT_EQ(app.middle, 2u);
    EXPECT_EQ(app.minor, 3u);
    EXPECT_EQ(app.variety, 4u);
    EXPECT_EQ(app.internal, 5u);
    EXPECT_EQ(app.short_info, "short");
    EXPECT_EQ(app.long_info, "long\tone");
    // The source describes only the application's version, so the system half of the record stays
    // zero.
    EXPECT_TRUE(system.IsZero());

    EXPECT_EQ(entries[4].type, B_LARGE_ICON_TYPE);
    EXPECT_EQ(entries[4].id, 101);
    // Pixels are stored row by row, one byte each: ".r#" gives transparent, 35, 0 and "#r." gives
    // 0, 35, transparent. The '#' inside quotes is a pixel, not the start of a comment.
    EXPECT_EQ(entries[4].data, (Bytes { B_TRANSPARENT_INDEX, 35, 0, 0, 35, B_TRANSPARENT_INDEX }));
}

TEST_F(ResourceCompilerTest, MistakesAreReportedWithTheirLine)
{
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        { "string \"A\" 'MIMS' 1 \"x\"", ":1: expected ';' at the end of the file" },
        { "\n\nbogus \"A\" 'MIMS' 1;", ":3: unknown statement \"bogus\"" },
        { "string \"A\" 'MIM' 1 \"x\";", ":1: a type code is four characters" },
        { "string \"A\" 1 \"x\";", ":1: expected a type code" },
        { "string \"A\" 'MIMS' 1 \"x", ":1: unterminated string" },
        { "\nstring \"A\" 'MIMS' 1 \"two\nlines\";", ":2: unterminated string" },
        // Bytes of the source are echoed escaped, a backslash too.
        { "string \"A\" 'MIMS' 1 \"\\q\";", ":1: unknown escape \\\\q" },
        { "string \"A\" 'MIMS' 1 \"x\"; \x1b[2J", ":1: unexpected character '\\x1b'" },
        { "string \"A\" 'MIMS' 1 \"a\\x00b\";", ":1: a string resource cannot hold a NUL" },
        { "uint32 \"F\" 'APPF' 1 4294967296;", ":1: a value out of range" },
        { "uint32 \"F\" 'APPF' 1 -1;", ":1: a value out of range" },
        { "uint32 \"F\" 'APPF' 1 12ab;", ":1: bad number" },
        { "uint32 \"F\" 'APPF' 99999999999 1;", ":1: an id out of range" },
        { "palette \"ab\" 3;", ":1: a palette entry names one character" },
        { "palette \"a\" 256;", ":1: a colour index out of range" },
        { "palette \"a\" 1;\nicon \"I\" 'ICON' 1 2 2\n\"aa\"\n\"a\";", ":4: an icon row of 1" },
        { "icon \"I\" 'ICON' 1 1 1 \"z\";", ":1: no palette entry for 'z'" },
        { "palette \"a\" 1;\nicon \"I\" 'ICON' 1 2 2 \"aa\";", ":2: expected an icon row" },
        { "version \"V\" 'APPV' 1 colour 3;", ":1: unknown version field \"colour\"" },
        { "version \"V\" 'APPV' 1 short "
          "\"0123456789012345678901234567890123456789012345678901234567890123\";",
            ":1: a version string does not fit its field" },
        { "string \"A\" 'MIMS' 1 \"x\";\nstring \"B\" 'MIMS' 1 \"y\";",
            "two resources of type 'MIMS' and id 1" },
        { "string \"0123456789012345678901234567890123456789012345678901234567890123\" 'MIMS' 1 "
          "\"x\";",
            "bad resource name" },
        { "string \"A\" 'MIMS' 1 \"x\"; $", ":1: unexpected character '$'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The cases share one folder, so a file left by an earlier case would otherwise fail the
        // check for no output in later ones.
        std::remove(Output().c_str());
        ChildResult result = Compile(c.source);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Exactly one newline means one complete line of error, with no follow-on errors after the
        // first mistake.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(std::ifstream(Output()).good()) << "no output after a mistake";
    }
}

// An object of the resources for a build without CMake: this machine's relocatable ELF file
// whose one section of contents is the container, byte for byte, as the linker and saverhost
// read it.
TEST_F(ResourceCompilerTest, ObjectHoldsTheContainerAsItsSection)
{
    const std::string source = fDir.File("test.resources");
    std::ofstream(source, std::ios::binary) << "string \"A\" 'MIMS' 1 \"x\";\n"
                                               "uint32 \"F\" 'APPF' 1 7;\n";
    const std::string object = fDir.File("test.o");
    ChildResult made = run_child(fDir.Path(), RESCOMP, { "--object", object, source });
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    // The same source is compiled to a plain container as well, which is the reference for the
    // object's section below.
    ChildResult plain = run_child(fDir.Path(), RESCOMP, { source, Output() });
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;

    std::ifstream in(object, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must stop the test on a short file, since the memcpy below reads a whole header.
    ASSERT_GE(bytes.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    EXPECT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(header.e_type, ET_REL);

    FileByteSource file;
    std::string error;
    ASSERT_EQ(file.Open(object.c_str(), &error), B_OK) << error;
    Bytes section;
    ASSERT_EQ(ElfSectionReader(file).ReadSection(".saver_resources", &section, &error), B_OK)
        << error;
    std::ifstream container(Output(), std::ios::binary);
    EXPECT_EQ(section,
        Bytes((std::istreambuf_iterator<char>(container)), std::istreambuf_iterator<char>()));
    std::vector<ResourceEntry> entries;
    // The reader takes the object file directly and must find both resources, the string and the
    // uint32.
    ASSERT_EQ(ResourceFile::ReadFile(object.c_str(), &entries, &error), B_OK) << error;
    EXPECT_EQ(entries.size(), 2u);

    // The assembler's and linker's own view of it.
    ChildResult sections = run_child(fDir.Path(), "readelf", { "-h", "-S", "-W", object });
    ASSERT_EQ(sections.exitStatus, 0) << sections.err;
    // The compiler's own executable serves as the reference for this machine, so no architecture
    // is hard-coded. Objects that differ in these header fields may be refused by the linker.
    ChildResult self = run_child(fDir.Path(), "readelf", { "-h", RESCOMP });
    for (const char* field : { "Class:", "Data:", "Machine:", "Flags:" }) {
        // Cuts from the field's name to the end of its line, so name, padding and value are
        // compared together. A field that is not found gives an empty string.
        auto value = [&](const std::string& text) {
            std::string::size_type at = text.find(field);
            return at == std::string::npos ? std::string()
                                           : text.substr(at, text.find('\n', at) - at);
        };
        EXPECT_EQ(value(sections.out), value(self.out)) << field;
    }
    // readelf prints its warnings about malformed files here, even when it exits with 0.
    EXPECT_EQ(sections.err, "");
    // Without this marker section the linker may assume that the object needs an executable stack.
    EXPECT_NE(sections.out.find(".note.GNU-stack"), std::string::npos) << sections.out;
}

TEST_F(ResourceCompilerTest, WrongCommandLinesSayHowToCallIt)
{
    // Too few and too many arguments for both forms, and a misspelt option. "--objects" comes with
    // two more arguments, so it must not pass for either form.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> { {},
             { "a.resources" }, { "--object", "a.o" }, { "--object", "a.o", "b", "c" },
             { "--objects", "a.o", "a.resources" }, { "a", "b", "c" } }) {
        ChildResult r = run_child(fDir.Path(), RESCOMP, args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.err.find("usage: saver_rescomp SOURCE OUTPUT"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("saver_rescomp --object OUTPUT.o SOURCE"), std::string::npos);
    }
    // A mistake in the source leaves no object either.
    std::ofstream(fDir.File("bad.resources")) << "bogus;";
    ChildResult bad = run_child(
        fDir.Path(), RESCOMP, { "--object", fDir.File("bad.o"), fDir.File("bad.resources") });
    EXPECT_EQ(bad.exitStatus, 1);
    EXPECT_NE(bad.err.find("bad.resources:1: "), std::string::npos) << bad.err;
    EXPECT_FALSE(std::ifstream(fDir.File("bad.o")).good());
}

} // namespace

// A source far larger than any, named by mistake: the compiler stops at the size no source comes
// near, instead of reading until memory runs out.
TEST_F(ResourceCompilerTest, ASourceFarLargerThanAnyIsRefused)
{
    // 17 MiB that take no room: a file with a hole.
    const std::string huge = fDir.File("huge.resources");
    std::ofstream(huge).close();
    ASSERT_EQ(truncate(huge.c_str(), off_t(17) << 20), 0);
    ChildProcess child(fDir.Path());
    // Under a memory limit, so that a compiler without its own limit fails quickly here too (a
    // sanitizer's run-time needs more address space than any such limit leaves).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    child.LimitAddressSpace(size_t(1) << 30);
#endif
    ASSERT_TRUE(child.Start(RESCOMP, { huge, Output() }));
    ChildResult result = child.Wait(60);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.err,
        "saver_rescomp: " + huge + " is larger than 16 MiB; it is not a resource source\n");
    EXPECT_FALSE(std::ifstream(Output()).good());
}

// A FIFO, a device or a folder named as the source is refused at once, as settings and add-ons
// are: opening a FIFO would wait for a writer for ever, reading /dev/zero would go on for ever.
TEST_F(ResourceCompilerTest, ASourceThatIsNotARegularFileIsRefusedAtOnce)
{
    const std::string fifo = fDir.File("fifo.resources");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string link = fDir.File("link.resources");
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        { fifo, "is not a regular file" },
        { link, "is not a regular file" },
        { "/dev/zero", "is not a regular file" },
        { fDir.Path(), "is a folder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ChildResult result = run_child(fDir.Path(), RESCOMP, { c.path, Output() }, {}, 10);
        EXPECT_FALSE(result.timedOut) << "waited for a writer";
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        EXPECT_EQ(result.err, "saver_rescomp: " + c.path + " " + c.says + "\n");
        EXPECT_FALSE(std::ifstream(Output()).good());
    }
}

// saver_rescomp SOURCE OUTPUT: compiles a resource source file into the resource container that
// is embedded, as the ".saver_resources" section, into an add-on.
// saver_rescomp --object OUTPUT.o SOURCE: the same container in an object file of that section,
// to be linked into the add-on by a build without CMake.
#include "ElfObjectWriter.h"
#include "ResourceSourceParser.h"
#include "storage/OutputFile.h"
#include "storage/RegularFile.h"
#include "support/Say.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A source far larger than any add-on's metadata is a mistake (/dev/zero, say), not a source.
constexpr size_t kMaxSourceSize = 16 * 1024 * 1024;

// The output is the build's: made like any file the build makes, in a folder the build made.
constexpr OutputKind kOutput { "output", false, false, true };

constexpr Say say { "saver_rescomp" };

int fail(const std::string& line)
{
    say(line);
    return 1;
}

bool read_source(const char* path, std::string* text, std::string* error)
{
    RegularFile source;
    std::string reason;
    if (status_t status = source.Open(path, &reason); status != B_OK) {
        *error = status == B_BAD_TYPE ? std::string(path) + " " + reason
                                      : std::string("cannot read ") + path + ": " + reason;
        return false;
    }
    const int failed = source.ReadAll(kMaxSourceSize, text);
    if (failed == 0)
        return true;
    if (failed == EFBIG)
        *error = std::string(path) + " is larger than " + std::to_string(kMaxSourceSize >> 20)
            + " MiB; it is not a resource source";
    else
        *error = std::string("cannot read ") + path + ": " + std::strerror(failed);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // An option other than --object, or --object without both names, is a mistake, not a file
    // (a source whose name starts with a dash is written ./-name).
    const bool object = argc == 4 && std::strcmp(argv[1], "--object") == 0;
    const bool plain = argc == 3 && argv[1][0] != '-';
    if (!object && !plain) {
        std::fprintf(stderr,
            "usage: saver_rescomp SOURCE OUTPUT\n"
            "       saver_rescomp --object OUTPUT.o SOURCE\n");
        return 2;
    }
    const char* sourcePath = object ? argv[3] : argv[1];
    // Found out before the work: a FIFO, a device or a refused folder in the output's place.
    OutputFile output(argv[2], kOutput);
    std::string error;
    if (output.Check(&error) != B_OK)
        return fail(error);

    std::string text;
    if (!read_source(sourcePath, &text, &error))
        return fail(error);
    std::vector<ResourceEntry> entries;
    ResourceSourceParser parser;
    if (parser.Parse(text, sourcePath, &entries, &error) != B_OK)
        return fail(error);
    std::vector<uint8> container;
    if (ResourceContainer::Encode(entries, &container, &error) != B_OK)
        return fail(std::string(sourcePath) + ": " + error);
    std::vector<uint8> bytes;
    if (!object)
        bytes = container;
    else if (ElfObjectWriter::Write(container, &bytes, &error) != B_OK)
        return fail(error);
    // Written whole, then renamed, so that a failed run never leaves a half file for the build.
    if (output.Write(bytes.data(), bytes.size(), &error) != B_OK)
        return fail(error);
    return 0;
}

// saver_rescomp SOURCE OUTPUT: compiles a resource source file into the resource container that
// is embedded, as the ".saver_resources" section, into an add-on.
// saver_rescomp --object OUTPUT.o SOURCE: the same container in an object file of that section,
// to be linked into the add-on by a build without CMake.
#include "ElfObjectWriter.h"
#include "ResourceSourceParser.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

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
    const char* outputPath = argv[2];
    std::ifstream input(sourcePath, std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "saver_rescomp: cannot read %s\n", sourcePath);
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();

    std::vector<ResourceEntry> entries;
    std::string error;
    ResourceSourceParser parser;
    if (parser.Parse(text.str(), sourcePath, &entries, &error) != B_OK) {
        std::fprintf(stderr, "saver_rescomp: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8> container;
    if (ResourceContainer::Encode(entries, &container, &error) != B_OK) {
        std::fprintf(stderr, "saver_rescomp: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }
    std::vector<uint8> bytes;
    if (!object)
        bytes = container;
    else if (ElfObjectWriter::Write(container, &bytes, &error) != B_OK) {
        std::fprintf(stderr, "saver_rescomp: %s\n", error.c_str());
        return 1;
    }
    // Written whole, then renamed, so that a failed run never leaves a half file for the build.
    std::string temporary = std::string(outputPath) + ".tmp";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!output.flush()) {
            std::fprintf(stderr, "saver_rescomp: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), outputPath) != 0) {
        std::fprintf(stderr, "saver_rescomp: cannot write %s\n", outputPath);
        return 1;
    }
    return 0;
}

// saver_rescomp SOURCE OUTPUT: compiles a resource source file into the resource container that
// is embedded, as the ".saver_resources" section, into an add-on.
#include "ResourceSourceParser.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: saver_rescomp SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "saver_rescomp: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();

    std::vector<ResourceEntry> entries;
    std::string error;
    ResourceSourceParser parser;
    if (parser.Parse(text.str(), argv[1], &entries, &error) != B_OK) {
        std::fprintf(stderr, "saver_rescomp: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8> container;
    if (ResourceContainer::Encode(entries, &container, &error) != B_OK) {
        std::fprintf(stderr, "saver_rescomp: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Written whole, then renamed, so that a failed run never leaves a half file for the build.
    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output.write(
            reinterpret_cast<const char*>(container.data()), std::streamsize(container.size()));
        if (!output.flush()) {
            std::fprintf(stderr, "saver_rescomp: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "saver_rescomp: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

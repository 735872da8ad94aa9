// Fuzzes the reading of an add-on's metadata as `saverhost info` does it: the ELF parser that
// finds the ".saver_resources" section, the container decoder, and the decoding of each value
// (strings, version records, flags, messages, icons), and the text printed from them. The input is
// tried both as a whole ELF file and as a bare container. Decoded containers must survive a round
// trip through the encoder.
#include "format/AppVersionRecord.h"
#include "format/ResourceContainer.h"
#include "info/IconImage.h"
#include "info/InfoReport.h"
#include "info/MemoryByteSource.h"
#include "info/ResourceFile.h"
#include "info/ResourceFormatter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Nothing from the file reaches a terminal raw: only printable ASCII and line ends.
void check_printable(const std::string& text)
{
    for (char c : text)
        check(c == '\n' || (c >= 0x20 && c < 0x7f));
}

// What `saverhost info` prints for the entries: the table on stdout, or one line on stderr.
void check_printed(const std::vector<ResourceEntry>& entries)
{
    std::string text, error;
    if (InfoReport::Table("addon.so", entries, &text, &error) == B_OK) {
        check_printable(text);
        check(size_t(std::count(text.begin(), text.end(), '\n')) == entries.size() + 2);
    } else {
        std::string line = InfoReport::kSay.Line("addon.so: " + error);
        check_printable(line);
        check(std::count(line.begin(), line.end(), '\n') == 1);
    }
}

void describe_all(const std::vector<ResourceEntry>& entries)
{
    check_printed(entries);
    for (const ResourceEntry& entry : entries) {
        std::string text, error;
        if (ResourceFormatter::Describe(entry, &text, &error) == B_OK) {
            check_printable(text);
            check(text.find('\n') == std::string::npos);
        } else {
            check(!error.empty());
        }
        IconImage icon;
        if (icon.SetTo(entry, nullptr) == B_OK)
            check(icon.ToRgb().size() == size_t(icon.Width()) * size_t(icon.Height()));
    }
}

void round_trip(const std::vector<ResourceEntry>& entries)
{
    std::vector<uint8> again;
    check(ResourceContainer::Encode(entries, &again, nullptr) == B_OK);
    std::vector<ResourceEntry> decoded;
    check(ResourceContainer::Decode(again.data(), again.size(), &decoded, nullptr) == B_OK);
    check(decoded.size() == entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        check(decoded[i].name == entries[i].name && decoded[i].type == entries[i].type
            && decoded[i].id == entries[i].id && decoded[i].data == entries[i].data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<ResourceEntry> entries;
    std::string error;

    MemoryByteSource source(data, size);
    if (ResourceFile::Read(source, &entries, &error) == B_OK) {
        describe_all(entries);
        round_trip(entries);
    } else {
        check(entries.empty() && !error.empty());
        check_printable(InfoReport::kSay.Line("addon.so: " + error));
    }

    entries.clear();
    if (ResourceContainer::Decode(data, size, &entries, &error) == B_OK) {
        describe_all(entries);
        round_trip(entries);
    } else {
        check(entries.empty());
    }

    version_info app, system;
    AppVersionRecord::Decode(data, size, &app, &system, nullptr);
    return 0;
}

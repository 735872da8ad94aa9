/*
 * Turns a list of resources into one flat byte block and back. Encode checks the entries, works
 * out all offsets in one pass, and only then allocates the block and fills it in another. Decode
 * takes no number in its input on faith: it checks the header, then that the table fits, then each
 * entry, and hands the list over only when everything has passed. Both report through fail(),
 * which accepts a null error.
 */
#include "format/ResourceContainer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kMagic[4] = { 'S', 'V', 'R', 'S' };
constexpr size_t kAlignment = 8;

uint32 read32(const uint8* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

void write32(uint8* p, uint32 value)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8(value >> (8 * i));
}

status_t fail(std::string* error, status_t status, const std::string& reason)
{
    if (error)
        *error = reason;
    return status;
}

} // namespace

std::string type_code_string(type_code type)
{
    char chars[4];
    bool printable = true;
    for (int i = 0; i < 4; i++) {
        // The highest byte comes first, so 0x4d494d53 reads 'MIMS'. A byte of 0x80 or more counts
        // as unprintable whether char is signed (negative, below 0x20) or unsigned (above 0x7e).
        chars[i] = char(type >> (8 * (3 - i)));
        printable = printable && chars[i] >= 0x20 && chars[i] < 0x7f;
    }
    char text[16];
    if (printable)
        std::snprintf(text, sizeof(text), "'%c%c%c%c'", chars[0], chars[1], chars[2], chars[3]);
    else
        std::snprintf(text, sizeof(text), "0x%08x", unsigned(type));
    return text;
}

status_t ResourceContainer::Encode(
    const std::vector<ResourceEntry>& entries, std::vector<uint8>* out, std::string* error)
{
    out->clear();
    if (entries.size() > kMaxEntries)
        return fail(error, B_BAD_VALUE, "too many resources");
    for (size_t i = 0; i < entries.size(); i++) {
        const ResourceEntry& entry = entries[i];
        if (entry.name.empty() || entry.name.size() >= kNameSize
            || entry.name.find('\0') != std::string::npos)
            return fail(error, B_BAD_VALUE, "bad resource name \"" + entry.name + "\"");
        if (entry.data.size() > kMaxDataBytes)
            return fail(error, B_BAD_VALUE, "resource \"" + entry.name + "\" is too large");
        // Looking only at earlier entries meets each pair once; with at most 256 entries that is
        // no more than 32640 comparisons.
        for (size_t j = 0; j < i; j++) {
            if (entries[j].type == entry.type && entries[j].id == entry.id)
                return fail(error, B_BAD_VALUE,
                    "two resources of type " + type_code_string(entry.type) + " and id "
                        + std::to_string(entry.id));
        }
    }

    size_t size = kHeaderSize + entries.size() * kEntrySize;
    std::vector<size_t> offsets;
    for (const ResourceEntry& entry : entries) {
        // Rounds up to a multiple of 8. With two entries of 5 and 3 bytes, the table ends at 16 +
        // 160 = 176, the first blob runs from 176 to 181, the second starts at 184, and the total
        // is 187.
        size = (size + kAlignment - 1) / kAlignment * kAlignment;
        offsets.push_back(size);
        size += entry.data.size();
    }
    // The zero fill supplies the name terminators, the name padding and the gaps between blobs;
    // nothing below writes them.
    out->assign(size, 0);
    uint8* base = out->data();
    std::memcpy(base, kMagic, 4);
    write32(base + 4, kVersion);
    write32(base + 8, uint32(entries.size()));
    // The cast loses nothing: 256 blobs of at most 1 MiB make 256 MiB, and table and gaps add
    // little to that.
    write32(base + 12, uint32(size));
    for (size_t i = 0; i < entries.size(); i++) {
        uint8* record = base + kHeaderSize + i * kEntrySize;
        write32(record + 0, entries[i].type);
        write32(record + 4, uint32(entries[i].id));
        write32(record + 8, uint32(offsets[i]));
        write32(record + 12, uint32(entries[i].data.size()));
        std::memcpy(record + 16, entries[i].name.data(), entries[i].name.size());
        // data() of an empty vector may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!entries[i].data.empty())
            std::memcpy(base + offsets[i], entries[i].data.data(), entries[i].data.size());
    }
    return B_OK;
}

status_t ResourceContainer::Decode(
    const uint8* data, size_t size, std::vector<ResourceEntry>* entries, std::string* error)
{
    entries->clear();
    if (size < kHeaderSize)
        return fail(error, B_BAD_DATA, "resource container truncated");
    if (std::memcmp(data, kMagic, 4) != 0)
        return fail(error, B_BAD_DATA, "bad resource container magic");
    uint32 version = read32(data + 4);
    if (version != kVersion)
        return fail(
            error, B_BAD_DATA, "unsupported resource container version " + std::to_string(version));
    uint32 count = read32(data + 8);
    uint32 total = read32(data + 12);
    if (count > kMaxEntries)
        return fail(error, B_BAD_DATA, "too many resources (" + std::to_string(count) + ")");
    // From here on total is the limit, not size, so padding after the container is ignored.
    if (total > size)
        return fail(error, B_BAD_DATA, "resource container truncated");
    // This has to hold before the loop below, which reads each record without another bounds
    // check.
    uint64 tableEnd = kHeaderSize + uint64(count) * kEntrySize;
    if (tableEnd > total)
        return fail(error, B_BAD_DATA, "resource table truncated");

    struct Span {
        uint64 begin, end;
    };
    std::vector<Span> spans;
    std::vector<ResourceEntry> decoded(count);
    for (uint32 i = 0; i < count; i++) {
        const uint8* record = data + kHeaderSize + size_t(i) * kEntrySize;
        ResourceEntry& entry = decoded[i];
        entry.type = read32(record + 0);
        entry.id = int32(read32(record + 4));
        uint64 offset = read32(record + 8);
        uint64 length = read32(record + 12);
        const char* name = reinterpret_cast<const char*>(record + 16);
        size_t nameLength = strnlen(name, kNameSize);
        std::string which = "resource " + std::to_string(i);
        if (nameLength == 0 || nameLength == kNameSize)
            return fail(error, B_BAD_DATA, which + ": bad name");
        for (size_t k = nameLength; k < kNameSize; k++) {
            if (name[k] != '\0')
                return fail(error, B_BAD_DATA, which + ": bad name padding");
        }
        entry.name.assign(name, nameLength);
        which = "resource \"" + entry.name + "\"";
        if (length > kMaxDataBytes)
            return fail(error, B_BAD_DATA, which + " is too large");
        if (offset % kAlignment != 0)
            return fail(error, B_BAD_DATA, which + " is not aligned");
        // In 64 bits the sum of two uint32 values cannot wrap, so a huge offset cannot appear to
        // end below total.
        if (offset < tableEnd || offset + length > total)
            return fail(error, B_BAD_DATA, which + " lies outside the container");
        for (uint32 j = 0; j < i; j++) {
            if (decoded[j].type == entry.type && decoded[j].id == entry.id)
                return fail(error, B_BAD_DATA,
                    "two resources of type " + type_code_string(entry.type) + " and id "
                        + std::to_string(entry.id));
        }
        spans.push_back({ offset, offset + length });
        entry.data.assign(data + offset, data + offset + length);
    }
    std::sort(
        spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // Once sorted by start, neighbours are enough: if no span starts before its predecessor ends,
    // the ends rise too and no distant pair can overlap. A span 176 to 190 followed by 184 to 192
    // is refused, as 184 < 190.
    for (size_t i = 1; i < spans.size(); i++) {
        if (spans[i].begin < spans[i - 1].end)
            return fail(error, B_BAD_DATA, "resources overlap");
    }
    *entries = std::move(decoded);
    return B_OK;
}

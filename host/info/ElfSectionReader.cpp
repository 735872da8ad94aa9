#include "info/ElfSectionReader.h"

#include "info/ByteSource.h"

#include <cstring>

namespace {

constexpr uint8 kElfClass32 = 1;
constexpr uint8 kElfClass64 = 2;
constexpr uint8 kElfDataLittle = 1;
constexpr uint8 kElfDataBig = 2;
constexpr uint32 kSectionTypeNoBits = 8; // occupies no file space (.bss)
constexpr uint32 kSectionIndexExtended = 0xffff;

constexpr size_t kHeaderSize32 = 52;
constexpr size_t kHeaderSize64 = 64;
constexpr size_t kSectionRecordSize32 = 40;
constexpr size_t kSectionRecordSize64 = 64;

uint64 decode(const uint8* bytes, size_t width, bool bigEndian)
{
    uint64 value = 0;
    for (size_t i = 0; i < width; i++) {
        size_t shift = bigEndian ? (width - 1 - i) * 8 : i * 8;
        value |= uint64(bytes[i]) << shift;
    }
    return value;
}

// Checked before allocating, so that a hostile size costs nothing.
bool fits(const ByteSource& source, uint64 offset, uint64 length)
{
    uint64 size = source.Size();
    return offset <= size && length <= size - offset;
}

status_t fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return B_BAD_DATA;
}

} // namespace

struct ElfSectionReader::Layout {
    bool is64 = false;
    bool bigEndian = false;
    uint64 tableOffset = 0;
    uint64 recordSize = 0;
    uint64 count = 0;
    uint64 nameTableIndex = 0;
    std::vector<uint8> table;
};

struct ElfSectionReader::Section {
    uint32 name = 0;
    uint32 type = 0;
    uint64 offset = 0;
    uint64 size = 0;
    uint32 link = 0;
};

ElfSectionReader::ElfSectionReader(const ByteSource& source)
    : fSource(source)
{ }

ElfSectionReader::Section ElfSectionReader::DecodeSection(
    const Layout& layout, const uint8* record) const
{
    Section section;
    bool big = layout.bigEndian;
    section.name = uint32(decode(record + 0, 4, big));
    section.type = uint32(decode(record + 4, 4, big));
    if (layout.is64) {
        section.offset = decode(record + 0x18, 8, big);
        section.size = decode(record + 0x20, 8, big);
        section.link = uint32(decode(record + 0x28, 4, big));
    } else {
        section.offset = decode(record + 0x10, 4, big);
        section.size = decode(record + 0x14, 4, big);
        section.link = uint32(decode(record + 0x18, 4, big));
    }
    return section;
}

status_t ElfSectionReader::ReadLayout(Layout* layout, std::string* error) const
{
    uint8 header[kHeaderSize64] = {};
    if (!fSource.Read(0, header, 4)
        || std::memcmp(header,
               "\x7f"
               "ELF",
               4)
            != 0)
        return fail(error, "not an ELF file");
    if (!fSource.Read(0, header, 16))
        return fail(error, "truncated ELF header");
    uint8 elfClass = header[4];
    uint8 elfData = header[5];
    if (elfClass != kElfClass32 && elfClass != kElfClass64)
        return fail(error, "unknown ELF class");
    if (elfData != kElfDataLittle && elfData != kElfDataBig)
        return fail(error, "unknown ELF byte order");
    if (header[6] != 1)
        return fail(error, "unknown ELF version");

    layout->is64 = elfClass == kElfClass64;
    layout->bigEndian = elfData == kElfDataBig;
    bool big = layout->bigEndian;
    size_t headerSize = layout->is64 ? kHeaderSize64 : kHeaderSize32;
    if (!fSource.Read(0, header, headerSize))
        return fail(error, "truncated ELF header");

    uint64 shnum;
    if (layout->is64) {
        layout->tableOffset = decode(header + 0x28, 8, big);
        layout->recordSize = decode(header + 0x3a, 2, big);
        shnum = decode(header + 0x3c, 2, big);
        layout->nameTableIndex = decode(header + 0x3e, 2, big);
    } else {
        layout->tableOffset = decode(header + 0x20, 4, big);
        layout->recordSize = decode(header + 0x2e, 2, big);
        shnum = decode(header + 0x30, 2, big);
        layout->nameTableIndex = decode(header + 0x32, 2, big);
    }
    if (layout->tableOffset == 0)
        return fail(error, "the ELF file has no section table");
    size_t minRecord = layout->is64 ? kSectionRecordSize64 : kSectionRecordSize32;
    if (layout->recordSize < minRecord)
        return fail(error, "bad ELF section header size");

    // Section 0 is always present and carries the real count and name-table index when they do
    // not fit the header's 16-bit fields.
    std::vector<uint8> first(layout->recordSize);
    if (!fSource.Read(layout->tableOffset, first.data(), first.size()))
        return fail(error, "ELF section table outside the file");
    Section zero = DecodeSection(*layout, first.data());
    layout->count = shnum != 0 ? shnum : zero.size;
    if (layout->nameTableIndex == kSectionIndexExtended)
        layout->nameTableIndex = zero.link;

    if (layout->count == 0 || layout->count > kMaxSections)
        return fail(error, "bad ELF section count");
    uint64 tableBytes = layout->count * layout->recordSize; // both bounded: cannot overflow
    if (tableBytes > kMaxTableBytes)
        return fail(error, "ELF section table too large");
    if (!fits(fSource, layout->tableOffset, tableBytes))
        return fail(error, "ELF section table outside the file");
    layout->table.resize(tableBytes);
    if (!fSource.Read(layout->tableOffset, layout->table.data(), tableBytes))
        return fail(error, "ELF section table outside the file");
    if (layout->nameTableIndex >= layout->count)
        return fail(error, "bad ELF section name table index");
    return B_OK;
}

status_t ElfSectionReader::ReadSection(
    const char* name, std::vector<uint8>* contents, std::string* error) const
{
    contents->clear();
    Layout layout;
    if (status_t status = ReadLayout(&layout, error); status != B_OK)
        return status;

    Section names = DecodeSection(layout, &layout.table[layout.nameTableIndex * layout.recordSize]);
    if (names.type == kSectionTypeNoBits || names.size > kMaxNameTableBytes)
        return fail(error, "bad ELF section name table");
    if (!fits(fSource, names.offset, names.size))
        return fail(error, "ELF section name table outside the file");
    std::vector<uint8> nameTable(names.size);
    if (!fSource.Read(names.offset, nameTable.data(), nameTable.size()))
        return fail(error, "ELF section name table outside the file");

    size_t nameLength = std::strlen(name);
    bool found = false;
    Section wanted;
    for (uint64 i = 0; i < layout.count; i++) {
        Section section = DecodeSection(layout, &layout.table[i * layout.recordSize]);
        // The name must end (with its NUL) inside the table.
        if (section.name >= nameTable.size() || nameTable.size() - section.name <= nameLength)
            continue;
        if (std::memcmp(&nameTable[section.name], name, nameLength + 1) != 0)
            continue;
        if (found) {
            if (error)
                *error = std::string("more than one ") + name + " section";
            return B_BAD_DATA;
        }
        found = true;
        wanted = section;
    }
    if (!found) {
        if (error)
            *error = std::string("no ") + name + " section";
        return B_NAME_NOT_FOUND;
    }
    if (wanted.type == kSectionTypeNoBits) {
        if (error)
            *error = std::string("the ") + name + " section has no contents in the file";
        return B_BAD_DATA;
    }
    if (wanted.size > kMaxSectionBytes) {
        if (error)
            *error = std::string("the ") + name + " section is too large";
        return B_BAD_DATA;
    }
    bool readable = fits(fSource, wanted.offset, wanted.size);
    if (readable) {
        contents->resize(wanted.size);
        readable = fSource.Read(wanted.offset, contents->data(), contents->size());
    }
    if (!readable) {
        contents->clear();
        if (error)
            *error = std::string("the ") + name + " section lies outside the file";
        return B_BAD_DATA;
    }
    return B_OK;
}

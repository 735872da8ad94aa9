/*
 * Parses ELF headers by hand from a ByteSource, in either class and byte order, and checks each
 * range against the source's size before reading it. ReadSection goes through ReadLayout, which
 * validates and copies the section table, then finds a section by name and returns its bytes.
 * CheckLoadable takes a separate path: it compares the file's target with this build's and uses
 * the program headers to see that the file holds each loadable segment's bytes. No parsed state is
 * kept between calls, so each one reads the headers afresh.
 */
#include "info/ElfSectionReader.h"

#include "info/ByteSource.h"

#include <cstring>

namespace {

constexpr uint8 kElfClass32 = 1;
constexpr uint8 kElfClass64 = 2;
constexpr uint8 kElfDataLittle = 1;
constexpr uint8 kElfDataBig = 2;
constexpr uint32 kSectionTypeNoBits = 8; // occupies no file space (.bss)
// In the header's name table index, this value means that the real index is in section 0's link
// field.
constexpr uint32 kSectionIndexExtended = 0xffff;

// Record sizes as laid out in the file. They are spelled out because the class of the file being
// read may differ from that of this program.
constexpr size_t kHeaderSize32 = 52;
constexpr size_t kHeaderSize64 = 64;
constexpr size_t kSectionRecordSize32 = 40;
constexpr size_t kSectionRecordSize64 = 64;
constexpr size_t kProgramRecordSize32 = 32;
constexpr size_t kProgramRecordSize64 = 56;
constexpr uint32 kSegmentLoad = 1; // PT_LOAD
constexpr uint64 kProgramCountExtended = 0xffff; // PN_XNUM: not accepted by the loader either

// What this program is built for; an add-on must match it to be loaded.
constexpr uint8 kHostClass = sizeof(void*) == 8 ? kElfClass64 : kElfClass32;
constexpr uint8 kHostData = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? kElfDataBig : kElfDataLittle;
#if defined(__x86_64__)
// Numbered as in the ELF header's machine field, the same numbers MachineName turns into text.
constexpr uint32 kHostMachine = 62;
#elif defined(__i386__)
constexpr uint32 kHostMachine = 3;
#elif defined(__aarch64__)
constexpr uint32 kHostMachine = 183;
#elif defined(__arm__)
constexpr uint32 kHostMachine = 40;
#elif defined(__riscv)
constexpr uint32 kHostMachine = 243;
#elif defined(__powerpc64__)
constexpr uint32 kHostMachine = 21;
#elif defined(__s390x__)
constexpr uint32 kHostMachine = 22;
#else
constexpr uint32 kHostMachine = 0; // unknown here: the loader decides
#endif

// Joins `width` bytes, at most 8, into a number whatever the host's byte order. The bytes 12 34
// (hex) give 0x1234 read as big-endian and 0x3412 as little-endian. Going byte by byte also means
// that `bytes` needs no alignment.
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
    // The offset is compared first so that the subtraction cannot wrap. With size 100, offset 90
    // and length 20, 20 is more than the 10 left and the range is refused; adding offset and
    // length could overflow instead.
    uint64 size = source.Size();
    return offset <= size && length <= size - offset;
}

// Returns the status as well, so that a check can report and leave in one statement; a caller that
// wants no text passes null.
status_t fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return B_BAD_DATA;
}

// Reads the identification and the machine (the first 20 bytes) into `header` and checks that
// this is an ELF file of a class, byte order and version we read.
status_t identify(const ByteSource& source, uint8* header, std::string* error)
{
    // The magic is read alone, so a short file of another kind is called "not an ELF file" and
    // only a short ELF file is called truncated. The literal is split because the E would
    // otherwise be read as one more hex digit of the escape.
    if (!source.Read(0, header, 4)
        || std::memcmp(header,
               "\x7f"
               "ELF",
               4)
            != 0)
        return fail(error, "not an ELF file");
    if (!source.Read(0, header, 20))
        return fail(error, "truncated ELF header");
    // Bytes 4, 5 and 6 hold class, byte order and version. They are single bytes, so they can be
    // read before the byte order is known.
    if (header[4] != kElfClass32 && header[4] != kElfClass64)
        return fail(error, "unknown ELF class");
    if (header[5] != kElfDataLittle && header[5] != kElfDataBig)
        return fail(error, "unknown ELF byte order");
    if (header[6] != 1)
        return fail(error, "unknown ELF version");
    return B_OK;
}

} // namespace

// What ReadLayout found, with the whole section table copied. Record i starts at i * recordSize,
// and after success both count and nameTableIndex have been checked against the table.
struct ElfSectionReader::Layout {
    bool is64 = false;
    bool bigEndian = false;
    uint64 tableOffset = 0;
    uint64 recordSize = 0;
    uint64 count = 0;
    uint64 nameTableIndex = 0;
    std::vector<uint8> table;
};

// The fields used here of one section record, widened to hold either class.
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

// `record` must hold at least the smallest record of the file's class, which ReadLayout ensures.
// The positions part after the type because flags and address take 8 bytes each in a 64-bit file
// and 4 in a 32-bit one, so the file offset sits at 0x18 or 0x10.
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
    // Sized for the larger header; identify fills the first 20 bytes, enough to learn the class
    // and so how much to read next.
    uint8 header[kHeaderSize64] = {};
    if (status_t status = identify(fSource, header, error); status != B_OK)
        return status;
    uint8 elfClass = header[4];
    uint8 elfData = header[5];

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
    // A larger record is accepted and its size used as the stride, since the known fields come
    // first. The size comes from a 16-bit field, which bounds the allocation below to 65535 bytes.
    if (layout->recordSize < minRecord)
        return fail(error, "bad ELF section header size");

    // Section 0 is always present and carries the real count and name-table index when they do
    // not fit the header's 16-bit fields.
    std::vector<uint8> first(layout->recordSize);
    if (!fSource.Read(layout->tableOffset, first.data(), first.size()))
        return fail(error, "ELF section table outside the file");
    Section zero = DecodeSection(*layout, first.data());
    // A header count of 0 with a size of 300 in section 0 means 300 sections; if both are 0 the
    // check below refuses the file.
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
    // ReadSection indexes the table with this value unchecked, so it must be refused here.
    if (layout->nameTableIndex >= layout->count)
        return fail(error, "bad ELF section name table index");
    return B_OK;
}

status_t ElfSectionReader::ReadSection(
    const char* name, std::vector<uint8>* contents, std::string* error) const
{
    // Cleared first, and again after a failed read, so that any failure leaves `contents` empty.
    contents->clear();
    Layout layout;
    if (status_t status = ReadLayout(&layout, error); status != B_OK)
        return status;

    Section names = DecodeSection(layout, &layout.table[layout.nameTableIndex * layout.recordSize]);
    // The size limit comes before the allocation of the name table, as does the range check that
    // follows.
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
        // With a 20-byte name table and a 5-letter name, offset 14 leaves 6 bytes, just enough for
        // the name and its NUL; offset 15 leaves 5 and the section is skipped.
        Section section = DecodeSection(layout, &layout.table[i * layout.recordSize]);
        // The name must end (with its NUL) inside the table.
        if (section.name >= nameTable.size() || nameTable.size() - section.name <= nameLength)
            continue;
        // The NUL is compared too, so a section whose name merely begins with `name` does not
        // match.
        if (std::memcmp(&nameTable[section.name], name, nameLength + 1) != 0)
            continue;
        // The search goes on after a match just to find this case: with two sections of one name
        // there is no telling which is meant, so neither is returned.
        if (found) {
            if (error)
                *error = std::string("more than one ") + name + " section";
            return B_BAD_DATA;
        }
        found = true;
        wanted = section;
    }
    // A status of its own lets callers tell a missing section from a damaged file, which gives
    // B_BAD_DATA.
    if (!found) {
        if (error)
            *error = std::string("no ") + name + " section";
        return B_NAME_NOT_FOUND;
    }
    // Such a section records a size but has no bytes in the file, so reading at its offset would
    // return unrelated data.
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
    // The range is checked before `contents` grows; the read can still fail after that, and both
    // cases share the error below.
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

// A number not listed is shown as it is: 99 gives "ELF machine 99".
std::string ElfSectionReader::MachineName(uint32 machine)
{
    switch (machine) {
    case 2:
        return "SPARC";
    case 3:
        return "x86 (i386)";
    case 8:
        return "MIPS";
    case 20:
        return "PowerPC";
    case 21:
        return "PowerPC64";
    case 22:
        return "S/390";
    case 40:
        return "ARM";
    case 43:
        return "SPARC V9";
    case 62:
        return "x86-64";
    case 183:
        return "AArch64";
    case 243:
        return "RISC-V";
    case 258:
        return "LoongArch";
    default:
        return "ELF machine " + std::to_string(machine);
    }
}

// Needs no section table, so a file stripped of it can still pass. The target is compared first,
// from the first 20 bytes alone, so an add-on for another machine gets B_BAD_TYPE even when the
// rest of it is cut off.
status_t ElfSectionReader::CheckLoadable(std::string* error) const
{
    uint8 header[kHeaderSize64] = {};
    if (status_t status = identify(fSource, header, error); status != B_OK)
        return status;
    const uint8 elfClass = header[4];
    const uint8 elfData = header[5];
    const bool is64 = elfClass == kElfClass64;
    const bool big = elfData == kElfDataBig;
    const uint32 machine = uint32(decode(header + 0x12, 2, big));
    // On a host whose machine number is unknown (0) only the machine comparison is skipped; class
    // and byte order must still match.
    if ((kHostMachine != 0 && machine != kHostMachine) || elfClass != kHostClass
        || elfData != kHostData) {
        auto kind = [](uint32 number, bool wide, bool bigEndian) {
            return MachineName(number) + " (" + (wide ? "64" : "32") + "-bit "
                + (bigEndian ? "big" : "little") + "-endian)";
        };
        // Reads, for instance, "built for AArch64 (64-bit little-endian), not for this x86-64
        // (64-bit little-endian) machine".
        if (error)
            *error = "built for " + kind(machine, is64, big) + ", not for this "
                + kind(kHostMachine, kHostClass == kElfClass64, kHostData == kElfDataBig)
                + " machine";
        return B_BAD_TYPE;
    }
    if (!fSource.Read(0, header, is64 ? kHeaderSize64 : kHeaderSize32))
        return fail(error, "truncated ELF header");

    // The program header table's place, record size and count; the fields after the header's
    // 8-byte or 4-byte addresses shift with the class.
    uint64 tableOffset, recordSize, count;
    if (is64) {
        tableOffset = decode(header + 0x20, 8, big);
        recordSize = decode(header + 0x36, 2, big);
        count = decode(header + 0x38, 2, big);
    } else {
        tableOffset = decode(header + 0x1c, 4, big);
        recordSize = decode(header + 0x2a, 2, big);
        count = decode(header + 0x2c, 2, big);
    }
    if (count == 0 || tableOffset == 0)
        return fail(error, "the ELF file has no program headers");
    if (count == kProgramCountExtended || count > kMaxProgramHeaders)
        return fail(error, "bad ELF program header count");
    // As with sections, a larger record is allowed and serves as the stride; a smaller one would
    // put the fields read below outside the record.
    if (recordSize < (is64 ? kProgramRecordSize64 : kProgramRecordSize32))
        return fail(error, "bad ELF program header size");
    const uint64 tableBytes = count * recordSize; // both 16-bit: cannot overflow
    if (!fits(fSource, tableOffset, tableBytes))
        return fail(error, "truncated: the ELF program headers lie past the end of the file");
    std::vector<uint8> table(tableBytes);
    if (!fSource.Read(tableOffset, table.data(), table.size()))
        return fail(error, "truncated: the ELF program headers cannot be read");

    for (uint64 i = 0; i < count; i++) {
        const uint8* record = &table[i * recordSize];
        // Other segment types are not checked here, whatever range they name.
        if (decode(record, 4, big) != kSegmentLoad)
            continue;
        // The size taken is the one in the file, not the one in memory, which may be larger for
        // zero-filled data and needs no bytes from the file.
        uint64 offset = is64 ? decode(record + 0x08, 8, big) : decode(record + 0x04, 4, big);
        uint64 fileSize = is64 ? decode(record + 0x20, 8, big) : decode(record + 0x10, 4, big);
        // A segment at 4096 of 1000 bytes in a 5000-byte file has only 904 left, so the error
        // names 4096 + 1000 against 5000. This catches a partly copied add-on whose headers are
        // intact.
        if (!fits(fSource, offset, fileSize)) {
            if (error)
                *error = "truncated: a loadable segment needs bytes up to " + std::to_string(offset)
                    + " + " + std::to_string(fileSize) + " but the file has "
                    + std::to_string(fSource.Size());
            return B_BAD_DATA;
        }
    }
    return B_OK;
}

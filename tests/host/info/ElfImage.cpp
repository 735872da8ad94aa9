/*
 * Lays out a small ELF image from the sections added so far and remembers where each part landed.
 * Build first collects names and contents, then pads and appends the data, and only then writes
 * the header and section records, since these hold offsets known only after the layout. Every
 * multi-byte field goes through Put, which applies the byte order. The offset getters describe the
 * last Build, so call it before them.
 */
#include "ElfImage.h"

#include <cstring>

ElfImage::ElfImage()
    : ElfImage(Options {})
{ }

ElfImage::ElfImage(Options options)
    : fOptions(options)
{ }

size_t ElfImage::AddSection(const std::string& name, std::vector<uint8> contents, uint32 type)
{
    fSections.push_back({ name, std::move(contents), type });
    return fSections.size(); // after the null section
}

// Grows the image with zeros when the field reaches past its end. With width 2, the value 0x0102
// is stored as 02 01 in little-endian order and 01 02 in big-endian order; higher bits that do not
// fit are dropped.
void ElfImage::Put(std::vector<uint8>* image, size_t offset, size_t width, uint64 value) const
{
    if (image->size() < offset + width)
        image->resize(offset + width, 0);
    for (size_t i = 0; i < width; i++) {
        size_t shift = fOptions.bigEndian ? (width - 1 - i) * 8 : i * 8;
        (*image)[offset + i] = uint8(value >> shift);
    }
}

std::vector<uint8> ElfImage::Build()
{
    std::vector<Section> sections;
    sections.push_back({ "", {}, 0 });
    sections.insert(sections.end(), fSections.begin(), fSections.end());
    // The name table names itself too.
    std::vector<uint8> names { 0 };
    std::vector<uint32> nameOffsets;
    for (const Section& section : sections) {
        if (section.name.empty()) {
            nameOffsets.push_back(0);
            continue;
        }
        // Offsets start at 1, after the leading zero byte that serves as the empty name. If
        // ".text" comes first it gets 1, and the next name gets 7.
        nameOffsets.push_back(uint32(names.size()));
        names.insert(names.end(), section.name.begin(), section.name.end());
        names.push_back(0);
    }
    nameOffsets.push_back(uint32(names.size()));
    const char* self = ".shstrtab";
    names.insert(names.end(), self, self + std::strlen(self) + 1);
    sections.push_back({ ".shstrtab", names, 3 });

    std::vector<uint8> image(HeaderSize(), 0);
    fDataOffsets.assign(sections.size(), 0);
    for (size_t i = 1; i < sections.size(); i++) {
        image.resize((image.size() + 7) / 8 * 8, 0);
        // A kNoBits section gets an offset but adds no bytes, while its record still states the
        // full size of its contents.
        fDataOffsets[i] = image.size();
        if (sections[i].type != kNoBits)
            image.insert(image.end(), sections[i].contents.begin(), sections[i].contents.end());
    }
    image.resize((image.size() + 7) / 8 * 8, 0);
    fTableOffset = image.size();
    image.resize(fTableOffset + sections.size() * RecordSize(), 0);

    // Header.
    const uint8 ident[] = { 0x7f, 'E', 'L', 'F', uint8(fOptions.is64 ? 2 : 1),
        uint8(fOptions.bigEndian ? 2 : 1), 1 };
    std::memcpy(image.data(), ident, sizeof(ident));
    Put(&image, 16, 2, 3); // e_type: shared object
    Put(&image, 18, 2, fOptions.is64 ? 62 : 3); // e_machine
    Put(&image, 20, 4, 1); // e_version
    Put(&image, ShoffField(), AddressWidth(), fTableOffset);
    size_t flagsField = fOptions.is64 ? 0x30 : 0x24;
    Put(&image, flagsField + 4, 2, HeaderSize()); // e_ehsize
    Put(&image, flagsField + 10, 2, RecordSize()); // e_shentsize
    size_t count = sections.size();
    size_t nameIndex = count - 1;
    // A count of 0 and an index of 0xffff send the reader to section 0, whose size and link fields
    // are filled in below.
    Put(&image, ShnumField(), 2, fOptions.extendedNumbering ? 0 : count);
    Put(&image, ShstrndxField(), 2, fOptions.extendedNumbering ? 0xffff : nameIndex);

    for (size_t i = 0; i < sections.size(); i++) {
        size_t record = RecordOffset(i);
        Put(&image, record + 0, 4, nameOffsets[i]);
        Put(&image, record + 4, 4, sections[i].type);
        if (i == 0) {
            if (fOptions.extendedNumbering) {
                Put(&image, record + SectionSizeField(), AddressWidth(), count);
                Put(&image, record + (fOptions.is64 ? 0x28 : 0x18), 4, nameIndex);
            }
            continue;
        }
        Put(&image, record + SectionOffsetField(), AddressWidth(), fDataOffsets[i]);
        Put(&image, record + SectionSizeField(), AddressWidth(), sections[i].contents.size());
    }
    return image;
}

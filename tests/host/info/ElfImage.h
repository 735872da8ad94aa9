// Builds small ELF files in memory, with the sections a test asks for, in either class and byte
// order, so that tests can feed the resource reader well-formed files and precisely broken ones.
//
// Layout of the image: ELF header, then each section's contents (8-aligned), then the section
// name table, then the section header table. Section 0 is the null section; the user's sections
// follow in order, and the name table (".shstrtab") is last.
#pragma once

#include "support/Types.h"

#include <string>
#include <vector>

class ElfImage {
public:
    struct Options {
        bool is64 = true;
        bool bigEndian = false;
        // The section count and name-table index are kept in section 0, as for very many sections.
        bool extendedNumbering = false;
    };
    static constexpr uint32 kProgBits = 1;
    static constexpr uint32 kNoBits = 8;

    ElfImage();
    explicit ElfImage(Options options);

    // Returns the section's index.
    size_t AddSection(
        const std::string& name, std::vector<uint8> contents, uint32 type = kProgBits);
    std::vector<uint8> Build();

    // Where things are in the image last built.
    size_t HeaderSize() const { return fOptions.is64 ? 64 : 52; }
    size_t RecordSize() const { return fOptions.is64 ? 64 : 40; }
    size_t TableOffset() const { return fTableOffset; }
    size_t RecordOffset(size_t section) const { return fTableOffset + section * RecordSize(); }
    size_t DataOffset(size_t section) const { return fDataOffsets.at(section); }
    // Offsets of header and record fields in this image's class.
    size_t ShoffField() const { return fOptions.is64 ? 0x28 : 0x20; }
    size_t ShnumField() const { return fOptions.is64 ? 0x3c : 0x30; }
    size_t ShstrndxField() const { return fOptions.is64 ? 0x3e : 0x32; }
    size_t SectionOffsetField() const { return fOptions.is64 ? 0x18 : 0x10; }
    size_t SectionSizeField() const { return fOptions.is64 ? 0x20 : 0x14; }
    size_t AddressWidth() const { return fOptions.is64 ? 8 : 4; }

    // Writes `value` into `image` in this image's byte order.
    void Put(std::vector<uint8>* image, size_t offset, size_t width, uint64 value) const;

private:
    struct Section {
        std::string name;
        std::vector<uint8> contents;
        uint32 type;
    };

    Options fOptions;
    std::vector<Section> fSections;
    size_t fTableOffset = 0;
    std::vector<size_t> fDataOffsets;
};

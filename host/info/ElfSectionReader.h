// Finds a section of an ELF file by name and reads its contents, parsing the headers itself with
// bounded reads: the file is never mapped for execution, loaded or run, and no offset, size or
// count in it is trusted before it has been checked against the file.
//
// Both classes (32- and 64-bit) and both byte orders are read, as is extended section numbering
// (more than 0xff00 sections, or the name table's index in section 0).
//
// It also checks, before an add-on is handed to dlopen, that the loader can map it: the loader
// maps each loadable segment's file range and trusts the file to hold it, so a file cut short
// faults (SIGBUS) inside dlopen instead of failing.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>
#include <vector>

class ByteSource;

class ElfSectionReader {
public:
    // Bounds that keep a hostile file from making us allocate or loop without end; far above what
    // any add-on needs.
    static constexpr uint64 kMaxSections = 1u << 20;
    static constexpr uint64 kMaxTableBytes = 64u << 20;
    static constexpr uint64 kMaxNameTableBytes = 16u << 20;
    static constexpr uint64 kMaxSectionBytes = 16u << 20;
    static constexpr uint64 kMaxProgramHeaders = 0xfffe;

    explicit ElfSectionReader(const ByteSource& source);

    // The contents of the one section called `name`. B_NAME_NOT_FOUND when the file has none,
    // B_BAD_DATA when it is not a well-formed ELF file or has the section twice; `error` receives
    // a one-line reason either way.
    status_t ReadSection(const char* name, std::vector<uint8>* contents, std::string* error) const;

    // B_OK when the file is an ELF file of this machine's class, byte order and architecture whose
    // program headers and every loadable segment lie inside it. B_BAD_TYPE for a file built for
    // another machine, B_BAD_DATA for one that is not ELF, is malformed or is truncated (the reason
    // then says "truncated"); `error` receives a one-line reason.
    status_t CheckLoadable(std::string* error) const;

    // "x86-64", "AArch64", ...: the name of an ELF machine number.
    static std::string MachineName(uint32 machine);

private:
    struct Layout;
    struct Section;

    status_t ReadLayout(Layout* layout, std::string* error) const;
    Section DecodeSection(const Layout& layout, const uint8* record) const;

    const ByteSource& fSource;
};

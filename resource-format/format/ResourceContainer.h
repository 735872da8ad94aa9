// The container that carries an add-on's metadata resources inside its ELF file, in a section of
// its own (".saver_resources"), so that it can be read without loading the add-on.
//
// Byte layout, every integer little-endian:
//   header, 16 bytes:
//     0   char[4]   magic "SVRS"
//     4   uint32    format version, 1
//     8   uint32    number of entries, at most kMaxEntries
//     12  uint32    total size of the container in bytes (header, entries and data); the section
//                   may be longer (alignment padding), never shorter
//   then that many entries, 80 bytes each:
//     0   uint32    type code (e.g. 'MIMS' = 0x4d494d53)
//     4   int32     id
//     8   uint32    offset of the data from the start of the container
//     12  uint32    size of the data in bytes, at most kMaxDataBytes
//     16  char[64]  name: 1 to 63 bytes, NUL-terminated, NUL-padded
//   then the data: each entry's bytes start at a multiple of 8 at or after the end of the entry
//   table, and lie wholly inside the total size. Blobs do not overlap. No two entries share both
//   type and id.
// The decoder checks every one of these rules and rejects the container otherwise.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>
#include <vector>

struct ResourceEntry {
    std::string name;
    type_code type = 0;
    int32 id = 0;
    std::vector<uint8> data;
};

class ResourceContainer {
public:
    static constexpr const char* kSectionName = ".saver_resources";
    static constexpr uint32 kVersion = 1;
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kEntrySize = 80;
    static constexpr size_t kNameSize = 64;
    static constexpr uint32 kMaxEntries = 256;
    static constexpr uint32 kMaxDataBytes = 1u << 20;

    // B_BAD_VALUE (with `error` set) for entries that break the rules above.
    static status_t Encode(
        const std::vector<ResourceEntry>& entries, std::vector<uint8>* out, std::string* error);
    // B_BAD_DATA (with `error` set, `entries` empty) for anything malformed.
    static status_t Decode(
        const uint8* data, size_t size, std::vector<ResourceEntry>* entries, std::string* error);
};

// "'MIMS'" for printable codes, "0x4d494d53" otherwise.
std::string type_code_string(type_code type);

// The flattened form of a BMessage: what Flatten writes and Unflatten reads back.
//
// Every integer is little-endian and written byte by byte, whatever the host's order. Floats and
// doubles are their IEEE-754 bit patterns written as 32- and 64-bit integers.
//
// Message (header 20 bytes, then the fields):
//   0   4  magic, the bytes 'S' 'V' 'M' 'F'
//   4   4  format version, 1
//   8   4  total length in bytes, these 20 included (20 ... INT32_MAX)
//   12  4  what
//   16  4  number of fields
//   20     the fields, in insertion order, back to back
//
// Field:
//   1  name length N (1 ... 255)
//   N  name, no NUL in it and none after it
//   4  type code
//   4  number of values (1 ... INT32_MAX)
//   4  D, the number of bytes of values that follow
//   D  the values:
//      int32, float: 4 bytes each; int64, double: 8 bytes each; bool: 1 byte, 0 or 1 (all back
//      to back, so D is exactly count * size);
//      string: a 4-byte length L, then L bytes ending in the string's NUL, the only NUL in them;
//      message: a 4-byte length L, then a nested flattened message whose own total length is L;
//      any other type code (raw data): a 4-byte length L, then L bytes.
//
// A reader checks the magic and the version before it reads anything else, then the total
// length, and never reads past that length. Every count and length is checked against the bytes
// that remain before anything is reserved for it (a field takes at least 14 bytes, a value of
// variable length at least 4), the values must fill their D bytes exactly and the fields the
// total length exactly, names must be unique, and nesting is bounded by kMaxNestingDepth. A
// buffer that breaks any of these rules is rejected whole, so the form is canonical: a message
// that unflattens flattens again to the same bytes.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

class BMessage;
class FlatWriter;

class FlatFormat {
public:
    // The most bytes a flattened message may take.
    static constexpr uint64 kMaxSize = INT32_MAX;

    // The bytes `message` flattens to, which may be more than kMaxSize.
    static uint64 Size(const BMessage& message);
    // Writes `message` at the writer's position.
    static void Write(const BMessage& message, FlatWriter& writer);
    // Reads a whole message from `buffer`, whose header's length must be within `limit` (SIZE_MAX
    // when the caller knows nothing of the buffer's size), into `message`, which is changed only
    // on success. B_BAD_DATA for a buffer that breaks any rule of the form.
    static status_t Read(const char* buffer, size_t limit, BMessage* message);
};

// Reads little-endian integers and bytes from a span of memory, never past its end.
//
// Every read checks the bytes that remain first and fails, reading nothing, when they are too
// few; a failed read leaves the position where it was.
#pragma once

#include "support/Types.h"

#include <cstddef>

class FlatReader {
public:
    FlatReader() = default;
    FlatReader(const char* data, size_t size);

    bool ReadUInt8(uint8* value);
    bool ReadUInt32(uint32* value);
    bool ReadUInt64(uint64* value);
    // Points `bytes` at the next `count` bytes inside the span and steps over them.
    bool ReadBytes(size_t count, const char** bytes);
    // Hands the next `count` bytes to `part` as a span of its own and steps over them.
    bool ReadPart(size_t count, FlatReader* part);

    size_t Remaining() const { return fSize - fPosition; }
    bool AtEnd() const { return fPosition == fSize; }

private:
    const char* fData = nullptr;
    size_t fSize = 0;
    size_t fPosition = 0;
};

// Writes little-endian integers and bytes into a caller's buffer, never past its end.
#pragma once

#include "support/Types.h"

#include <cstddef>

class FlatWriter {
public:
    FlatWriter(char* buffer, size_t size);

    void WriteUInt8(uint8 value);
    void WriteUInt32(uint32 value);
    void WriteUInt64(uint64 value);
    void WriteBytes(const void* bytes, size_t count);
    // Overwrites four bytes already written, for lengths known only after what they measure.
    void PatchUInt32(size_t position, uint32 value);

    size_t Position() const { return fPosition; }
    // True once a write did not fit; nothing past the end was touched.
    bool Overflowed() const { return fOverflowed; }

private:
    bool Reserve(size_t count);

    char* fBuffer;
    size_t fSize;
    size_t fPosition = 0;
    bool fOverflowed = false;
};

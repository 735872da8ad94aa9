// Bounded random access to the bytes of an add-on file, so that its metadata can be read without
// loading the file or trusting any offset in it.
#pragma once

#include "support/Types.h"

#include <cstddef>

class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual uint64 Size() const = 0;
    // Fills `buffer` with `length` bytes from `offset`; false (buffer unspecified) when that range
    // is not wholly inside the source or cannot be read.
    virtual bool Read(uint64 offset, void* buffer, size_t length) const = 0;

protected:
    // Whether [offset, offset + length) lies inside [0, size), without overflowing.
    static bool InRange(uint64 offset, uint64 length, uint64 size)
    {
        return offset <= size && length <= size - offset;
    }
};

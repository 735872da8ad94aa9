/*
 * Serves range-checked copies from memory; an empty read skips memcpy, whose pointers must not be
 * null.
 */
#include "info/MemoryByteSource.h"

#include <cstring>

bool MemoryByteSource::Read(uint64 offset, void* buffer, size_t length) const
{
    if (!InRange(offset, length, fSize))
        return false;
    if (length > 0)
        std::memcpy(buffer, fData + offset, length);
    return true;
}

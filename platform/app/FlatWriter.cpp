/*
 * Encodes integers lowest byte first into a buffer the caller owns. A failed Reserve sticks, so a
 * caller can make all its writes and check Overflowed() once at the end.
 */
#include "app/FlatWriter.h"

#include <cstring>

FlatWriter::FlatWriter(char* buffer, size_t size)
    : fBuffer(buffer)
    , fSize(size)
{ }

bool FlatWriter::Reserve(size_t count)
{
    // fPosition never exceeds fSize, so this subtraction cannot wrap, whereas fPosition + count
    // could.
    if (fOverflowed || count > fSize - fPosition) {
        fOverflowed = true;
        return false;
    }
    return true;
}

void FlatWriter::WriteUInt8(uint8 value)
{
    if (Reserve(1))
        fBuffer[fPosition++] = char(value);
}

void FlatWriter::WriteUInt32(uint32 value)
{
    if (!Reserve(4))
        return;
    for (int shift = 0; shift < 32; shift += 8)
        fBuffer[fPosition++] = char(uint8(value >> shift));
}

void FlatWriter::WriteUInt64(uint64 value)
{
    if (!Reserve(8))
        return;
    for (int shift = 0; shift < 64; shift += 8)
        fBuffer[fPosition++] = char(uint8(value >> shift));
}

void FlatWriter::WriteBytes(const void* bytes, size_t count)
{
    // Returning early keeps a null pointer with a zero count away from memcpy.
    if (count == 0 || !Reserve(count))
        return;
    std::memcpy(fBuffer + fPosition, bytes, count);
    fPosition += count;
}

void FlatWriter::PatchUInt32(size_t position, uint32 value)
{
    // The first test keeps the subtraction from wrapping.
    if (position > fPosition || fPosition - position < 4) {
        fOverflowed = true;
        return;
    }
    for (int shift = 0; shift < 32; shift += 8)
        fBuffer[position++] = char(uint8(value >> shift));
}

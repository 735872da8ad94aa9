/*
 * Decodes little-endian integers and cuts out byte spans by moving one position through memory it
 * does not own; each read compares the remaining size before touching any data.
 */
#include "app/FlatReader.h"

FlatReader::FlatReader(const char* data, size_t size)
    : fData(data)
    , fSize(size)
{ }

bool FlatReader::ReadUInt8(uint8* value)
{
    if (Remaining() < 1)
        return false;
    *value = uint8(fData[fPosition++]);
    return true;
}

bool FlatReader::ReadUInt32(uint32* value)
{
    if (Remaining() < 4)
        return false;
    uint32 result = 0;
    // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. The uint8 cast keeps a negative char
    // from sign-extending over the higher bits.
    for (int shift = 0; shift < 32; shift += 8)
        result |= uint32(uint8(fData[fPosition++])) << shift;
    *value = result;
    return true;
}

bool FlatReader::ReadUInt64(uint64* value)
{
    if (Remaining() < 8)
        return false;
    uint64 result = 0;
    for (int shift = 0; shift < 64; shift += 8)
        result |= uint64(uint8(fData[fPosition++])) << shift;
    *value = result;
    return true;
}

bool FlatReader::ReadBytes(size_t count, const char** bytes)
{
    if (Remaining() < count)
        return false;
    *bytes = fData + fPosition;
    fPosition += count;
    return true;
}

bool FlatReader::ReadPart(size_t count, FlatReader* part)
{
    const char* bytes;
    // The part borrows the same memory and must not outlive it.
    if (!ReadBytes(count, &bytes))
        return false;
    *part = FlatReader(bytes, count);
    return true;
}

// Hand-made flattened messages, for buffers that BMessage itself would never write.
#pragma once

#include "app/BMessage.h"

#include <cstring>
#include <string_view>
#include <vector>

// Appends little-endian integers and bytes.
class FlatBytes {
public:
    FlatBytes& U8(uint8 value)
    {
        bytes.push_back(char(value));
        return *this;
    }

    FlatBytes& U32(uint32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(char(uint8(value >> shift)));
        return *this;
    }

    FlatBytes& U64(uint64 value)
    {
        for (int shift = 0; shift < 64; shift += 8)
            bytes.push_back(char(uint8(value >> shift)));
        return *this;
    }

    FlatBytes& Raw(std::string_view text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }

    FlatBytes& Raw(const std::vector<char>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    // A field with the name's length taken from `name`; `dataSize` defaults to the values' size.
    FlatBytes& Field(std::string_view name, type_code type, uint32 count,
        const std::vector<char>& values, int64 dataSize = -1)
    {
        U8(uint8(name.size())).Raw(name).U32(type).U32(count);
        U32(dataSize < 0 ? uint32(values.size()) : uint32(dataSize));
        return Raw(values);
    }

    std::vector<char> bytes;
};

// A whole message around `fields`: magic, version, total length (the real one unless given),
// what and field count.
inline std::vector<char> flat_message(
    uint32 fieldCount, const std::vector<char>& fields, int64 length = -1, uint32 what = 0)
{
    FlatBytes out;
    out.Raw("SVMF").U32(1);
    out.U32(length < 0 ? uint32(20 + fields.size()) : uint32(length));
    out.U32(what).U32(fieldCount).Raw(fields);
    return out.bytes;
}

// One value of variable length: its 4-byte length, then the bytes.
inline std::vector<char> sized_value(std::string_view bytes)
{
    return FlatBytes().U32(uint32(bytes.size())).Raw(bytes).bytes;
}

inline std::vector<char> flatten(const BMessage& message)
{
    std::vector<char> out(size_t(message.FlattenedSize()));
    if (message.Flatten(out.data(), ssize_t(out.size())) != B_OK)
        out.clear();
    return out;
}

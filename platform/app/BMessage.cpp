#include "app/BMessage.h"

#include "app/FlatReader.h"
#include "app/FlatWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The flattened form
// ==================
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

namespace {

constexpr char kMagic[4] = { 'S', 'V', 'M', 'F' };
constexpr uint32 kVersion = 1;
constexpr size_t kHeaderSize = 20;
// Magic, version and total length: what a reader checks before the rest of the header.
constexpr size_t kPreambleSize = 12;
// What a field takes at the least: a one-byte name, its length, type, count and data size.
constexpr size_t kMinFieldSize = 1 + 1 + 4 + 4 + 4;
constexpr size_t kValueLengthSize = 4;
constexpr uint64 kMaxFlattenedSize = INT32_MAX;

// Bytes of one value of a fixed-size type; 0 for types whose values vary in length.
size_t fixed_size(type_code type)
{
    switch (type) {
    case B_BOOL_TYPE:
        return 1;
    case B_INT32_TYPE:
    case B_FLOAT_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_DOUBLE_TYPE:
        return 8;
    default:
        return 0;
    }
}

// Types with their own Add/Find/Replace calls; AddData takes every other code but the wildcard.
bool is_raw_type(type_code type)
{
    return fixed_size(type) == 0 && type != B_STRING_TYPE && type != B_MESSAGE_TYPE
        && type != B_ANY_TYPE;
}

bool valid_name(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    return std::strlen(name) <= size_t(BMessage::kMaxNameLength);
}

bool valid_name(std::string_view name)
{
    return !name.empty() && name.size() <= size_t(BMessage::kMaxNameLength)
        && name.find('\0') == std::string_view::npos;
}

// Runs a change to a message, answering an allocation failure with a status.
template <typename Change> status_t guarded(Change change)
{
    try {
        return change();
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    } catch (const std::length_error&) {
        return B_NO_MEMORY;
    }
}

} // namespace

struct BMessage::Data {
    struct Field {
        std::string name;
        type_code type = 0;
        // Fixed-size types: the values back to back, in the host's representation.
        std::string fixed;
        // Strings (without their NUL) and raw data, one entry a value.
        std::vector<std::string> blobs;
        std::vector<BMessage> messages;

        int32 Count() const
        {
            if (size_t size = fixed_size(type))
                return int32(fixed.size() / size);
            if (type == B_MESSAGE_TYPE)
                return int32(messages.size());
            return int32(blobs.size());
        }

        bool operator==(const Field& other) const = default;
    };

    std::vector<Field> fields;
    // Field position by name.
    std::map<std::string, size_t, std::less<>> index;

    static Data& Of(std::unique_ptr<Data>& data)
    {
        if (!data)
            data = std::make_unique<Data>();
        return *data;
    }

    const Field* Find(std::string_view name) const
    {
        auto found = index.find(name);
        return found == index.end() ? nullptr : &fields[found->second];
    }

    Field* Find(std::string_view name)
    {
        auto found = index.find(name);
        return found == index.end() ? nullptr : &fields[found->second];
    }

    Field& Append(std::string_view name, type_code type)
    {
        Field& field = fields.emplace_back();
        field.name = name;
        field.type = type;
        try {
            index.emplace(field.name, fields.size() - 1);
        } catch (...) {
            fields.pop_back();
            throw;
        }
        return field;
    }

    // Hands `push` the field that a new value of `type` named `name` goes into, made when
    // missing; a field made here is taken away again when `push` throws, so none is left empty.
    template <typename Push>
    static status_t AddValue(
        std::unique_ptr<Data>& data, const char* name, type_code type, Push push)
    {
        if (!valid_name(name))
            return B_BAD_VALUE;
        Data& self = Of(data);
        if (Field* existing = self.Find(name)) {
            if (existing->type != type)
                return B_BAD_TYPE;
            if (existing->Count() == INT32_MAX)
                return B_NO_MEMORY;
            push(*existing);
            return B_OK;
        }
        Field& field = self.Append(name, type);
        try {
            push(field);
        } catch (...) {
            self.index.erase(field.name);
            self.fields.pop_back();
            throw;
        }
        return B_OK;
    }

    // The field that holds value `index` of `type` named `name`; B_ANY_TYPE matches any type.
    static status_t Locate(
        const Data* data, const char* name, type_code type, int32 index, const Field** field)
    {
        if (name == nullptr)
            return B_BAD_VALUE;
        const Field* found = data ? data->Find(name) : nullptr;
        if (found == nullptr)
            return B_NAME_NOT_FOUND;
        if (type != B_ANY_TYPE && found->type != type)
            return B_BAD_TYPE;
        if (index < 0 || index >= found->Count())
            return B_BAD_INDEX;
        *field = found;
        return B_OK;
    }

    static status_t Locate(
        std::unique_ptr<Data>& data, const char* name, type_code type, int32 index, Field** field)
    {
        const Field* found;
        status_t status = Locate(data.get(), name, type, index, &found);
        if (status == B_OK)
            *field = const_cast<Field*>(found);
        return status;
    }

    template <typename T>
    static status_t AddFixed(std::unique_ptr<Data>& data, const char* name, type_code type, T value)
    {
        return guarded([&] {
            return AddValue(data, name, type, [&](Field& field) {
                field.fixed.append(reinterpret_cast<const char*>(&value), sizeof(value));
            });
        });
    }

    template <typename T>
    static status_t FindFixed(
        const Data* data, const char* name, type_code type, int32 index, T* value)
    {
        if (value == nullptr)
            return B_BAD_VALUE;
        const Field* field;
        status_t status = Locate(data, name, type, index, &field);
        if (status == B_OK)
            std::memcpy(value, field->fixed.data() + size_t(index) * sizeof(T), sizeof(T));
        return status;
    }

    template <typename T>
    static status_t ReplaceFixed(
        std::unique_ptr<Data>& data, const char* name, type_code type, int32 index, T value)
    {
        Field* field;
        status_t status = Locate(data, name, type, index, &field);
        if (status == B_OK)
            std::memcpy(field->fixed.data() + size_t(index) * sizeof(T), &value, sizeof(T));
        return status;
    }

    static status_t AddBlob(std::unique_ptr<Data>& data, const char* name, type_code type,
        const void* bytes, size_t size)
    {
        return guarded([&] {
            // Copied first: the bytes may be one of this message's own values.
            std::string value
                = size ? std::string(static_cast<const char*>(bytes), size) : std::string();
            return AddValue(
                data, name, type, [&](Field& field) { field.blobs.push_back(std::move(value)); });
        });
    }

    static status_t ReplaceBlob(std::unique_ptr<Data>& data, const char* name, type_code type,
        int32 index, const void* bytes, size_t size)
    {
        return guarded([&] {
            Field* field;
            status_t status = Locate(data, name, type, index, &field);
            if (status == B_OK && size == 0)
                field->blobs[size_t(index)].clear();
            else if (status == B_OK)
                field->blobs[size_t(index)].assign(static_cast<const char*>(bytes), size);
            return status;
        });
    }

    // 0 for a message without nested messages, one more than its deepest nested one otherwise.
    static int32 Depth(const BMessage& message)
    {
        int32 depth = 0;
        if (message.fData) {
            for (const Field& field : message.fData->fields) {
                for (const BMessage& nested : field.messages)
                    depth = std::max(depth, Depth(nested) + 1);
            }
        }
        return depth;
    }

    static uint64 FlattenedSize(const BMessage& message)
    {
        uint64 size = kHeaderSize;
        if (!message.fData)
            return size;
        for (const Field& field : message.fData->fields) {
            size += 1 + field.name.size() + 12 + field.fixed.size();
            for (const std::string& blob : field.blobs)
                size += kValueLengthSize + blob.size() + (field.type == B_STRING_TYPE ? 1 : 0);
            for (const BMessage& nested : field.messages)
                size += kValueLengthSize + FlattenedSize(nested);
        }
        return size;
    }

    static void Write(const BMessage& message, FlatWriter& writer)
    {
        const size_t start = writer.Position();
        writer.WriteBytes(kMagic, sizeof(kMagic));
        writer.WriteUInt32(kVersion);
        const size_t lengthAt = writer.Position();
        writer.WriteUInt32(0);
        writer.WriteUInt32(message.what);
        const Data* self = message.fData.get();
        writer.WriteUInt32(self ? uint32(self->fields.size()) : 0);
        if (self) {
            for (const Field& field : self->fields)
                WriteField(field, writer);
        }
        writer.PatchUInt32(lengthAt, uint32(writer.Position() - start));
    }

    static void WriteField(const Field& field, FlatWriter& writer)
    {
        writer.WriteUInt8(uint8(field.name.size()));
        writer.WriteBytes(field.name.data(), field.name.size());
        writer.WriteUInt32(field.type);
        writer.WriteUInt32(uint32(field.Count()));
        const size_t sizeAt = writer.Position();
        writer.WriteUInt32(0);
        const size_t start = writer.Position();

        const size_t size = fixed_size(field.type);
        for (size_t offset = 0; offset < field.fixed.size(); offset += size) {
            const char* value = field.fixed.data() + offset;
            if (size == 1) {
                writer.WriteUInt8(uint8(*value));
            } else if (size == 4) {
                uint32 bits;
                std::memcpy(&bits, value, 4);
                writer.WriteUInt32(bits);
            } else {
                uint64 bits;
                std::memcpy(&bits, value, 8);
                writer.WriteUInt64(bits);
            }
        }
        for (const std::string& blob : field.blobs) {
            const bool string = field.type == B_STRING_TYPE;
            writer.WriteUInt32(uint32(blob.size() + (string ? 1 : 0)));
            writer.WriteBytes(blob.data(), blob.size());
            if (string)
                writer.WriteUInt8(0);
        }
        for (const BMessage& nested : field.messages) {
            const size_t lengthAt = writer.Position();
            writer.WriteUInt32(0);
            const size_t nestedStart = writer.Position();
            Write(nested, writer);
            writer.PatchUInt32(lengthAt, uint32(writer.Position() - nestedStart));
        }
        writer.PatchUInt32(sizeAt, uint32(writer.Position() - start));
    }

    // Checks the magic, then the version, then reads the total length, one step at a time so
    // that a buffer known only by its pointer is not read past the first byte that gives it away.
    // `limit` is what the caller knows the buffer to hold (SIZE_MAX when it knows nothing).
    static status_t ReadHeader(const char* buffer, size_t limit, uint32* length)
    {
        for (size_t i = 0; i < sizeof(kMagic); i++) {
            if (i >= limit || buffer[i] != kMagic[i])
                return B_BAD_DATA;
        }
        FlatReader reader(buffer + sizeof(kMagic),
            std::min(limit - sizeof(kMagic), kPreambleSize - sizeof(kMagic)));
        uint32 version;
        if (!reader.ReadUInt32(&version) || version != kVersion)
            return B_BAD_DATA;
        if (!reader.ReadUInt32(length))
            return B_BAD_DATA;
        if (*length < kHeaderSize || *length > kMaxFlattenedSize || *length > limit)
            return B_BAD_DATA;
        return B_OK;
    }

    // Reads a whole message from `buffer`, whose header's length must be within `limit` (and
    // equal to it when `exact`), into `message`, which is changed only on success.
    static status_t Read(
        const char* buffer, size_t limit, bool exact, int32 depth, BMessage* message)
    {
        uint32 length;
        status_t status = ReadHeader(buffer, limit, &length);
        if (status != B_OK)
            return status;
        if (exact && length != limit)
            return B_BAD_DATA;

        FlatReader reader(buffer + kPreambleSize, length - kPreambleSize);
        uint32 what, fieldCount;
        if (!reader.ReadUInt32(&what) || !reader.ReadUInt32(&fieldCount))
            return B_BAD_DATA;
        if (fieldCount > reader.Remaining() / kMinFieldSize)
            return B_BAD_DATA;

        std::unique_ptr<Data> data;
        if (fieldCount > 0) {
            data = std::make_unique<Data>();
            data->fields.reserve(fieldCount);
            for (uint32 i = 0; i < fieldCount; i++) {
                status = data->ReadField(reader, depth);
                if (status != B_OK)
                    return status;
            }
        }
        if (!reader.AtEnd())
            return B_BAD_DATA;
        message->what = what;
        message->fData = std::move(data);
        return B_OK;
    }

    status_t ReadField(FlatReader& reader, int32 depth)
    {
        uint8 nameLength;
        const char* nameBytes;
        if (!reader.ReadUInt8(&nameLength) || !reader.ReadBytes(nameLength, &nameBytes))
            return B_BAD_DATA;
        const std::string_view name(nameBytes, nameLength);
        if (!valid_name(name) || Find(name) != nullptr)
            return B_BAD_DATA;

        uint32 type, count, dataSize;
        FlatReader values;
        if (!reader.ReadUInt32(&type) || !reader.ReadUInt32(&count) || !reader.ReadUInt32(&dataSize)
            || !reader.ReadPart(dataSize, &values))
            return B_BAD_DATA;
        if (count == 0 || count > uint32(INT32_MAX) || type == B_ANY_TYPE)
            return B_BAD_DATA;

        // Every bound below is against `values`, which already lies within the buffer.
        Field field;
        field.name = name;
        field.type = type;
        if (const size_t size = fixed_size(type)) {
            if (uint64(count) * size != dataSize)
                return B_BAD_DATA;
            field.fixed.resize(dataSize);
            char* out = field.fixed.data();
            for (uint32 i = 0; i < count; i++, out += size) {
                if (size == 1) {
                    uint8 value;
                    values.ReadUInt8(&value);
                    if (value > 1)
                        return B_BAD_DATA;
                    *out = char(value);
                } else if (size == 4) {
                    uint32 bits;
                    values.ReadUInt32(&bits);
                    std::memcpy(out, &bits, 4);
                } else {
                    uint64 bits;
                    values.ReadUInt64(&bits);
                    std::memcpy(out, &bits, 8);
                }
            }
        } else {
            if (count > values.Remaining() / kValueLengthSize)
                return B_BAD_DATA;
            if (type == B_MESSAGE_TYPE) {
                if (depth + 1 > kMaxNestingDepth)
                    return B_BAD_DATA;
                field.messages.reserve(count);
            } else {
                field.blobs.reserve(count);
            }
            for (uint32 i = 0; i < count; i++) {
                uint32 length;
                const char* bytes;
                if (!values.ReadUInt32(&length) || !values.ReadBytes(length, &bytes))
                    return B_BAD_DATA;
                if (type == B_MESSAGE_TYPE) {
                    BMessage nested;
                    status_t status = Read(bytes, length, true, depth + 1, &nested);
                    if (status != B_OK)
                        return status;
                    field.messages.push_back(std::move(nested));
                } else if (type == B_STRING_TYPE) {
                    if (length == 0 || bytes[length - 1] != '\0'
                        || std::memchr(bytes, '\0', length - 1) != nullptr)
                        return B_BAD_DATA;
                    field.blobs.emplace_back(bytes, length - 1);
                } else {
                    field.blobs.emplace_back(bytes, length);
                }
            }
        }
        if (!values.AtEnd())
            return B_BAD_DATA;

        fields.push_back(std::move(field));
        index.emplace(fields.back().name, fields.size() - 1);
        return B_OK;
    }
};

BMessage::BMessage()
    : what(0)
{ }

BMessage::BMessage(uint32 what_)
    : what(what_)
{ }

BMessage::BMessage(const BMessage& other)
    : what(other.what)
    , fData(other.fData ? std::make_unique<Data>(*other.fData) : nullptr)
{ }

BMessage::BMessage(BMessage&& other) noexcept
    : what(other.what)
    , fData(std::move(other.fData))
{
    other.what = 0;
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this != &other) {
        BMessage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

BMessage& BMessage::operator=(BMessage&& other) noexcept
{
    if (this != &other) {
        what = other.what;
        fData = std::move(other.fData);
        other.what = 0;
    }
    return *this;
}

BMessage::~BMessage() = default;

status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    return Data::AddBlob(fData, name, B_STRING_TYPE, string, std::strlen(string));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return Data::AddFixed(fData, name, B_INT32_TYPE, value);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
    return Data::AddFixed(fData, name, B_INT64_TYPE, value);
}

status_t BMessage::AddBool(const char* name, bool value)
{
    return Data::AddFixed(fData, name, B_BOOL_TYPE, uint8(value ? 1 : 0));
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return Data::AddFixed(fData, name, B_FLOAT_TYPE, value);
}

status_t BMessage::AddDouble(const char* name, double value)
{
    return Data::AddFixed(fData, name, B_DOUBLE_TYPE, value);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == nullptr || Data::Depth(*message) + 1 > kMaxNestingDepth)
        return B_BAD_VALUE;
    return guarded([&] {
        // Copied first: the message may be this one.
        BMessage copy(*message);
        return Data::AddValue(fData, name, B_MESSAGE_TYPE,
            [&](Data::Field& field) { field.messages.push_back(std::move(copy)); });
    });
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    if (!is_raw_type(type))
        return B_BAD_TYPE;
    if (numBytes < 0 || uint64(numBytes) > kMaxFlattenedSize || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    return Data::AddBlob(fData, name, type, data, size_t(numBytes));
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const Data::Field* field;
    status_t status = Data::Locate(fData.get(), name, B_STRING_TYPE, index, &field);
    if (status == B_OK)
        *string = field->blobs[size_t(index)].c_str();
    return status;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
    return FindString(name, 0, string);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return Data::FindFixed(fData.get(), name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
    return Data::FindFixed(fData.get(), name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindInt64(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    uint8 byte;
    status_t status = Data::FindFixed(fData.get(), name, B_BOOL_TYPE, index, &byte);
    if (status == B_OK)
        *value = byte != 0;
    return status;
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
    return Data::FindFixed(fData.get(), name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFloat(name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
    return Data::FindFixed(fData.get(), name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
    return FindDouble(name, 0, value);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    const Data::Field* field;
    status_t status = Data::Locate(fData.get(), name, B_MESSAGE_TYPE, index, &field);
    if (status != B_OK)
        return status;
    return guarded([&] {
        *message = field->messages[size_t(index)];
        return B_OK;
    });
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindData(
    const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
    if (data == nullptr || numBytes == nullptr)
        return B_BAD_VALUE;
    const Data::Field* field;
    status_t status = Data::Locate(fData.get(), name, type, index, &field);
    if (status != B_OK)
        return status;
    // Nested messages have no bytes of their own to point at; FindMessage copies them out.
    if (field->type == B_MESSAGE_TYPE)
        return B_BAD_TYPE;
    if (const size_t size = fixed_size(field->type)) {
        *data = field->fixed.data() + size_t(index) * size;
        *numBytes = ssize_t(size);
    } else {
        const std::string& blob = field->blobs[size_t(index)];
        *data = blob.c_str();
        // A string's bytes include its NUL.
        *numBytes = ssize_t(blob.size() + (field->type == B_STRING_TYPE ? 1 : 0));
    }
    return B_OK;
}

status_t BMessage::FindData(
    const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    return Data::ReplaceBlob(fData, name, B_STRING_TYPE, index, string, std::strlen(string));
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return Data::ReplaceFixed(fData, name, B_INT32_TYPE, index, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceInt32(name, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
    return Data::ReplaceFixed(fData, name, B_INT64_TYPE, index, value);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
    return ReplaceInt64(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    return Data::ReplaceFixed(fData, name, B_BOOL_TYPE, index, uint8(value ? 1 : 0));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
    return Data::ReplaceFixed(fData, name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return ReplaceFloat(name, 0, value);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
    return Data::ReplaceFixed(fData, name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
    return ReplaceDouble(name, 0, value);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    if (message == nullptr || Data::Depth(*message) + 1 > kMaxNestingDepth)
        return B_BAD_VALUE;
    return guarded([&] {
        BMessage copy(*message);
        Data::Field* field;
        status_t status = Data::Locate(fData, name, B_MESSAGE_TYPE, index, &field);
        if (status == B_OK)
            field->messages[size_t(index)] = std::move(copy);
        return status;
    });
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
    return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceData(
    const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
    if (!is_raw_type(type))
        return B_BAD_TYPE;
    if (numBytes < 0 || uint64(numBytes) > kMaxFlattenedSize || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    return Data::ReplaceBlob(fData, name, type, index, data, size_t(numBytes));
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Data::Field* field = fData ? fData->Find(name) : nullptr;
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type)
        *type = field->type;
    if (count)
        *count = field->Count();
    return B_OK;
}

status_t BMessage::GetInfo(int32 index, const char** name, type_code* type, int32* count) const
{
    if (index < 0 || index >= CountNames())
        return B_BAD_INDEX;
    const Data::Field& field = fData->fields[size_t(index)];
    if (name)
        *name = field.name.c_str();
    if (type)
        *type = field.type;
    if (count)
        *count = field.Count();
    return B_OK;
}

int32 BMessage::CountNames() const
{
    return fData ? int32(fData->fields.size()) : 0;
}

bool BMessage::HasField(const char* name) const
{
    return name != nullptr && fData && fData->Find(name) != nullptr;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    if (!fData)
        return B_NAME_NOT_FOUND;
    auto found = fData->index.find(std::string_view(name));
    if (found == fData->index.end())
        return B_NAME_NOT_FOUND;
    const size_t position = found->second;
    fData->index.erase(found);
    fData->fields.erase(fData->fields.begin() + ptrdiff_t(position));
    for (auto& entry : fData->index) {
        if (entry.second > position)
            entry.second--;
    }
    return B_OK;
}

void BMessage::MakeEmpty()
{
    fData.reset();
}

bool BMessage::IsEmpty() const
{
    return CountNames() == 0;
}

bool BMessage::operator==(const BMessage& other) const
{
    if (what != other.what || CountNames() != other.CountNames())
        return false;
    return IsEmpty() || fData->fields == other.fData->fields;
}

ssize_t BMessage::FlattenedSize() const
{
    const uint64 size = Data::FlattenedSize(*this);
    if (size > kMaxFlattenedSize)
        return B_BUFFER_OVERFLOW;
    return ssize_t(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    if (buffer == nullptr || size < 0)
        return B_BAD_VALUE;
    const ssize_t needed = FlattenedSize();
    if (needed < 0)
        return status_t(needed);
    if (size < needed)
        return B_BUFFER_OVERFLOW;
    FlatWriter writer(buffer, size_t(needed));
    Data::Write(*this, writer);
    return writer.Overflowed() || writer.Position() != size_t(needed) ? B_ERROR : B_OK;
}

status_t BMessage::Unflatten(const char* buffer)
{
    return Unflatten(buffer, SIZE_MAX);
}

status_t BMessage::Unflatten(const char* buffer, size_t size)
{
    what = 0;
    fData.reset();
    if (buffer == nullptr)
        return B_BAD_VALUE;
    return guarded([&] { return Data::Read(buffer, size, false, 0, this); });
}

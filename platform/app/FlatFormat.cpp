/*
 * Turns a message into flat bytes and back, nested messages included. Write emits a header and
 * calls write_field for each field, which calls Write again for nested messages; lengths not yet
 * known are written as 0 and patched afterwards. Reading runs from read_message through
 * read_header and read_field, which recurses into read_message, and the target is filled only once
 * all its bytes have passed. Size repeats the layout as plain arithmetic, so a change of layout
 * has to be made in Size, Write and the reader together.
 */
#include "app/FlatFormat.h"

#include "app/BMessage.h"
#include "app/FlatReader.h"
#include "app/FlatWriter.h"
#include "app/MessageData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

using Field = MessageData::Field;

constexpr char kMagic[4] = { 'S', 'V', 'M', 'F' };
// The reader accepts this version alone, so a changed layout needs a new number.
constexpr uint32 kVersion = 1;
// Five 4-byte parts: magic, version, total length, what and field count.
constexpr size_t kHeaderSize = 20;
// Magic, version and total length: what a reader checks before the rest of the header.
constexpr size_t kPreambleSize = 12;
// What a field takes at the least: a one-byte name, its length, type, count and data size.
constexpr size_t kMinFieldSize = 1 + 1 + 4 + 4 + 4;
// Precedes each string, raw value and nested message; values of fixed size go without it.
constexpr size_t kValueLengthSize = 4;

// Names from a buffer carry a length and could contain a NUL. Such a name would be cut short when
// handed out as a C string, so it is refused.
bool valid_name(std::string_view name)
{
    return !name.empty() && name.size() <= size_t(BMessage::kMaxNameLength)
        && name.find('\0') == std::string_view::npos;
}

// A field named "id" with one int32 takes 19 bytes: 1 for the name length, 2 for the name, 12 for
// type, count and data size, and 4 for the value.
void write_field(const Field& field, FlatWriter& writer)
{
    writer.WriteUInt8(uint8(field.name.size()));
    writer.WriteBytes(field.name.data(), field.name.size());
    writer.WriteUInt32(field.type);
    writer.WriteUInt32(uint32(field.Count()));
    const size_t sizeAt = writer.Position();
    writer.WriteUInt32(0);
    const size_t start = writer.Position();

    // The size is 0 for types kept in blobs or messages, but their fixed array is empty, so the
    // loop never runs with a step of 0.
    const size_t size = MessageData::FixedSize(field.type);
    for (size_t offset = 0; offset < field.fixed.size(); offset += size) {
        const char* value = field.fixed.data() + offset;
        if (size == 1) {
            writer.WriteUInt8(uint8(*value));
        } else if (size == 4) {
            // Integers and floating point values both travel as their bit pattern, so a NaN or
            // -0.0 comes back unchanged.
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
        // The length of a string includes its NUL: "ab" is written as length 3 and three bytes.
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
        FlatFormat::Write(nested, writer);
        // Counts the nested message with its header but without these four length bytes. The
        // reader insists that it equals the length in the nested header.
        writer.PatchUInt32(lengthAt, uint32(writer.Position() - nestedStart));
    }
    // The casts to uint32 lose nothing, because Flatten refuses a message above kMaxSize before it
    // writes.
    writer.PatchUInt32(sizeAt, uint32(writer.Position() - start));
}

// Checks the magic, then the version, then reads the total length, one step at a time so that a
// buffer known only by its pointer is not read past the first byte that gives it away. `limit` is
// what the caller knows the buffer to hold (SIZE_MAX when it knows nothing).
status_t read_header(const char* buffer, size_t limit, uint32* length)
{
    for (size_t i = 0; i < sizeof(kMagic); i++) {
        if (i >= limit || buffer[i] != kMagic[i])
            return B_BAD_DATA;
    }
    // The loop has shown that limit is at least 4, so the subtraction cannot wrap. With a limit of
    // 6 the reader gets two bytes and the version read fails.
    FlatReader reader(
        buffer + sizeof(kMagic), std::min(limit - sizeof(kMagic), kPreambleSize - sizeof(kMagic)));
    uint32 version;
    if (!reader.ReadUInt32(&version) || version != kVersion)
        return B_BAD_DATA;
    if (!reader.ReadUInt32(length))
        return B_BAD_DATA;
    // The lower bound also keeps read_message from wrapping when it subtracts the preamble from
    // the length.
    if (*length < kHeaderSize || *length > FlatFormat::kMaxSize || *length > limit)
        return B_BAD_DATA;
    return B_OK;
}

status_t read_message(const char* buffer, size_t limit, bool exact, int32 depth, BMessage* message);

status_t read_field(FlatReader& reader, int32 depth, MessageData* data)
{
    uint8 nameLength;
    const char* nameBytes;
    if (!reader.ReadUInt8(&nameLength) || !reader.ReadBytes(nameLength, &nameBytes))
        return B_BAD_DATA;
    const std::string_view name(nameBytes, nameLength);
    // The index holds one position per name, so a repeated name is refused.
    if (!valid_name(name) || data->Find(name) != nullptr)
        return B_BAD_DATA;

    uint32 type, count, dataSize;
    FlatReader values;
    if (!reader.ReadUInt32(&type) || !reader.ReadUInt32(&count) || !reader.ReadUInt32(&dataSize)
        || !reader.ReadPart(dataSize, &values))
        return B_BAD_DATA;
    // A field exists only with at least one value, and its count must fit the int32 that callers
    // get.
    if (count == 0 || count > uint32(INT32_MAX) || type == B_ANY_TYPE)
        return B_BAD_DATA;

    // Every bound below is against `values`, which already lies within the buffer.
    Field field;
    field.name = name;
    field.type = type;
    if (const size_t size = MessageData::FixedSize(type)) {
        // Multiplied in 64 bits: 1073741825 values of 4 bytes would wrap to 4 in 32 bits and pass
        // for a single value. Equality also means that the reads below cannot run out of bytes.
        if (uint64(count) * size != dataSize)
            return B_BAD_DATA;
        field.fixed.resize(dataSize);
        char* out = field.fixed.data();
        for (uint32 i = 0; i < count; i++, out += size) {
            if (size == 1) {
                uint8 value;
                values.ReadUInt8(&value);
                // Only the two bytes AddBool stores are accepted, so comparing messages by bytes
                // works for bools.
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
        // Each value needs at least its length, so 10 bytes hold two at most. Checked before
        // reserve, so that a false count cannot ask for huge amounts of memory.
        if (count > values.Remaining() / kValueLengthSize)
            return B_BAD_DATA;
        if (type == B_MESSAGE_TYPE) {
            // The outermost message has depth 0, so the deepest one allowed is at 32, as in
            // AddMessage.
            if (depth + 1 > BMessage::kMaxNestingDepth)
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
                status_t status = read_message(bytes, length, true, depth + 1, &nested);
                if (status != B_OK)
                    return status;
                field.messages.push_back(std::move(nested));
            } else if (type == B_STRING_TYPE) {
                // Zero is tested first, since length - 1 would wrap. The NUL must be last and the
                // only one, or FindString would show less than was stored.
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

    data->fields.push_back(std::move(field));
    // The name is taken from the stored field, because the local one has been moved from.
    data->index.emplace(data->fields.back().name, data->fields.size() - 1);
    return B_OK;
}

// Reads a whole message from `buffer`, whose header's length must be within `limit` (and equal to
// it when `exact`), into `message`, which is changed only on success.
status_t read_message(const char* buffer, size_t limit, bool exact, int32 depth, BMessage* message)
{
    uint32 length;
    status_t status = read_header(buffer, limit, &length);
    if (status != B_OK)
        return status;
    if (exact && length != limit)
        return B_BAD_DATA;

    // Bounded by the header's length and not by limit, so bytes after the message are left unread.
    FlatReader reader(buffer + kPreambleSize, length - kPreambleSize);
    uint32 what, fieldCount;
    if (!reader.ReadUInt32(&what) || !reader.ReadUInt32(&fieldCount))
        return B_BAD_DATA;
    // Bounds the reserve below: 27 remaining bytes can hold one field of at least 14, not two.
    if (fieldCount > reader.Remaining() / kMinFieldSize)
        return B_BAD_DATA;

    std::unique_ptr<MessageData> data;
    if (fieldCount > 0) {
        data = std::make_unique<MessageData>();
        data->fields.reserve(fieldCount);
        for (uint32 i = 0; i < fieldCount; i++) {
            status = read_field(reader, depth, data.get());
            if (status != B_OK)
                return status;
        }
    }
    if (!reader.AtEnd())
        return B_BAD_DATA;
    // Reached only when every check has passed; an earlier return drops the partly filled data.
    MessageData::Adopt(message, what, std::move(data));
    return B_OK;
}

} // namespace

// An empty message takes 20 bytes, and one with a single int32 named "id" takes 39.
uint64 FlatFormat::Size(const BMessage& message)
{
    uint64 size = kHeaderSize;
    const MessageData* data = MessageData::Of(message);
    if (!data)
        return size;
    for (const Field& field : data->fields) {
        size += 1 + field.name.size() + 12 + field.fixed.size();
        for (const std::string& blob : field.blobs)
            size += kValueLengthSize + blob.size() + (field.type == B_STRING_TYPE ? 1 : 0);
        for (const BMessage& nested : field.messages)
            size += kValueLengthSize + Size(nested);
    }
    return size;
}

void FlatFormat::Write(const BMessage& message, FlatWriter& writer)
{
    // A nested message begins partway through the output, so its length is measured from here and
    // not from position 0.
    const size_t start = writer.Position();
    writer.WriteBytes(kMagic, sizeof(kMagic));
    writer.WriteUInt32(kVersion);
    const size_t lengthAt = writer.Position();
    writer.WriteUInt32(0);
    writer.WriteUInt32(message.what);
    const MessageData* data = MessageData::Of(message);
    writer.WriteUInt32(data ? uint32(data->fields.size()) : 0);
    if (data) {
        for (const Field& field : data->fields)
            write_field(field, writer);
    }
    writer.PatchUInt32(lengthAt, uint32(writer.Position() - start));
}

status_t FlatFormat::Read(const char* buffer, size_t limit, BMessage* message)
{
    // Not exact, so bytes may follow the outermost message, unlike a nested one.
    return read_message(buffer, limit, false, 0, message);
}

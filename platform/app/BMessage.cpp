/*
 * Stores, finds, replaces and removes a message's typed values, and passes whole messages to
 * FlatFormat to be turned into bytes and back. Add calls end in add_value, which appends to the
 * named field or makes it first. Typed Find and Replace calls go through locate, which checks
 * name, type and index before a value is touched. A new or emptied message has a null fData, which
 * readers treat as having no fields. Adds, and the Find and Replace calls that may allocate, run
 * inside guarded, so that a failed allocation comes back as a status.
 */
#include "app/BMessage.h"

#include "app/FlatFormat.h"
#include "app/FlatWriter.h"
#include "app/MessageData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The typed accessors on the message's storage (MessageData.h); the flattened form is in
// FlatFormat.cpp.

namespace {

using Field = MessageData::Field;

// Types with their own Add/Find/Replace calls; AddData takes every other code but the wildcard.
bool is_raw_type(type_code type)
{
    // FixedSize is 0 for strings and nested messages too, so both are ruled out by name. A field
    // stored under the wildcard could not be told apart from a request for any type.
    return MessageData::FixedSize(type) == 0 && type != B_STRING_TYPE && type != B_MESSAGE_TYPE
        && type != B_ANY_TYPE;
}

// The flattened form keeps a name's length in one byte, so 255 bytes is the longest name it can
// carry.
bool valid_name(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    return std::strlen(name) <= size_t(BMessage::kMaxNameLength);
}

// Runs a change to a message, answering an allocation failure with a status.
template <typename Change> status_t guarded(Change change)
{
    // A length_error comes from a string or vector asked to grow past its maximum size, and counts
    // as lack of memory too. Other exceptions pass through.
    try {
        return change();
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    } catch (const std::length_error&) {
        return B_NO_MEMORY;
    }
}

// Hands `push` the field that a new value of `type` named `name` goes into, made when missing; a
// field made here is taken away again when `push` throws, so none is left empty.
template <typename Push>
status_t add_value(std::unique_ptr<MessageData>& data, const char* name, type_code type, Push push)
{
    if (!valid_name(name))
        return B_BAD_VALUE;
    // data is still null in a new message, so everything below works through the reference that Of
    // returns.
    MessageData& self = MessageData::Of(data);
    if (Field* existing = self.Find(name)) {
        // A field keeps the type of its first value: adding a string under a name that holds int32
        // values fails and leaves them as they were.
        if (existing->type != type)
            return B_BAD_TYPE;
        // Counts and indexes are int32, so one more value could not be counted or reached.
        if (existing->Count() == INT32_MAX)
            return B_NO_MEMORY;
        push(*existing);
        return B_OK;
    }
    Field& field = self.Append(name, type);
    try {
        push(field);
    } catch (...) {
        // The index entry has to go first: field refers to the last element of fields, so its name
        // no longer exists after pop_back.
        self.index.erase(field.name);
        self.fields.pop_back();
        throw;
    }
    return B_OK;
}

// The field that holds value `index` of `type` named `name`; B_ANY_TYPE matches any type.
status_t locate(
    const MessageData* data, const char* name, type_code type, int32 index, const Field** field)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Field* found = data ? data->Find(name) : nullptr;
    if (found == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && found->type != type)
        return B_BAD_TYPE;
    // Indexes start at 0, so a field with three values accepts 0 to 2. Callers use the index
    // unchecked after B_OK, and *field is set only then.
    if (index < 0 || index >= found->Count())
        return B_BAD_INDEX;
    *field = found;
    return B_OK;
}

status_t locate(std::unique_ptr<MessageData>& data, const char* name, type_code type, int32 index,
    Field** field)
{
    const Field* found;
    // Reuses the checks of the const overload. Casting const away is allowed because data owns a
    // MessageData that is not const.
    status_t status = locate(data.get(), name, type, index, &found);
    if (status == B_OK)
        *field = const_cast<Field*>(found);
    return status;
}

// Appends the value's bytes to the field's packed array. T must be exactly as wide as FixedSize
// reports for the type, since values are found again by multiplying their index by that width.
template <typename T>
status_t add_fixed(std::unique_ptr<MessageData>& data, const char* name, type_code type, T value)
{
    return guarded([&] {
        return add_value(data, name, type, [&](Field& field) {
            field.fixed.append(reinterpret_cast<const char*>(&value), sizeof(value));
        });
    });
}

// Copies one value out of the packed array: for int32 values, index 2 reads bytes 8 to 11. memcpy
// is used because the character storage promises no alignment for T. On failure *value is left
// alone.
template <typename T>
status_t find_fixed(
    const MessageData* data, const char* name, type_code type, int32 index, T* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const Field* field;
    status_t status = locate(data, name, type, index, &field);
    if (status == B_OK)
        std::memcpy(value, field->fixed.data() + size_t(index) * sizeof(T), sizeof(T));
    return status;
}

// Overwrites one value in place, so the count and the order stay the same. Nothing here allocates,
// which is why guarded is not needed.
template <typename T>
status_t replace_fixed(
    std::unique_ptr<MessageData>& data, const char* name, type_code type, int32 index, T value)
{
    Field* field;
    status_t status = locate(data, name, type, index, &field);
    if (status == B_OK)
        std::memcpy(field->fixed.data() + size_t(index) * sizeof(T), &value, sizeof(T));
    return status;
}

// Serves strings and raw data alike, both kept in blobs. bytes may be null when size is 0, and the
// string constructor must not be given a null pointer, so that case makes an empty string instead.
status_t add_blob(std::unique_ptr<MessageData>& data, const char* name, type_code type,
    const void* bytes, size_t size)
{
    return guarded([&] {
        // Copied first: the bytes may be one of this message's own values.
        std::string value
            = size ? std::string(static_cast<const char*>(bytes), size) : std::string();
        return add_value(
            data, name, type, [&](Field& field) { field.blobs.push_back(std::move(value)); });
    });
}

// A size of 0 goes through clear because bytes may be null then. Otherwise assign copies the
// bytes, and it also copes with bytes that lie inside the very string being replaced.
status_t replace_blob(std::unique_ptr<MessageData>& data, const char* name, type_code type,
    int32 index, const void* bytes, size_t size)
{
    return guarded([&] {
        Field* field;
        status_t status = locate(data, name, type, index, &field);
        if (status == B_OK && size == 0)
            field->blobs[size_t(index)].clear();
        else if (status == B_OK)
            field->blobs[size_t(index)].assign(static_cast<const char*>(bytes), size);
        return status;
    });
}

// 0 for a message without nested messages, one more than its deepest nested one otherwise.
int32 nesting_depth(const BMessage& message)
{
    // A message holding a message that holds a third has depth 2. The recursion stays within
    // kMaxNestingDepth, because a nested message gets in only after AddMessage, ReplaceMessage or
    // the reader has checked the depth.
    int32 depth = 0;
    if (const MessageData* data = MessageData::Of(message)) {
        for (const Field& field : data->fields) {
            for (const BMessage& nested : field.messages)
                depth = std::max(depth, nesting_depth(nested) + 1);
        }
    }
    return depth;
}

} // namespace

BMessage::BMessage()
    : what(0)
{ }

BMessage::BMessage(uint32 what_)
    : what(what_)
{ }

// A deep copy: nested messages are copied along with the fields, so the two messages share no
// storage and either can change alone.
BMessage::BMessage(const BMessage& other)
    : what(other.what)
    , fData(other.fData ? std::make_unique<MessageData>(*other.fData) : nullptr)
{ }

BMessage::BMessage(BMessage&& other) noexcept
    : what(other.what)
    , fData(std::move(other.fData))
{
    // The moved unique_ptr is already null, so clearing what leaves the source equal to a new
    // message.
    other.what = 0;
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this != &other) {
        // Copying comes first for two reasons: other may be nested inside this message, whose
        // fields the move destroys, and a failed allocation then throws before anything here has
        // changed.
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

// Defined here and not in the header, because deleting fData needs the full MessageData type,
// which the header only declares.
BMessage::~BMessage() = default;

status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // The terminating NUL is not stored. FindString gets it back from c_str, and the flattened
    // form writes it out explicitly.
    return add_blob(fData, name, B_STRING_TYPE, string, std::strlen(string));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return add_fixed(fData, name, B_INT32_TYPE, value);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
    return add_fixed(fData, name, B_INT64_TYPE, value);
}

status_t BMessage::AddBool(const char* name, bool value)
{
    // Bools are kept as one byte, 0 or 1, whatever size bool has on the platform; the reader
    // accepts no other byte for them.
    return add_fixed(fData, name, B_BOOL_TYPE, uint8(value ? 1 : 0));
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return add_fixed(fData, name, B_FLOAT_TYPE, value);
}

status_t BMessage::AddDouble(const char* name, double value)
{
    return add_fixed(fData, name, B_DOUBLE_TYPE, value);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    // The message would sit one level below this one, hence the plus one: a message of depth 31 is
    // accepted, one of depth 32 is refused.
    if (message == nullptr || nesting_depth(*message) + 1 > kMaxNestingDepth)
        return B_BAD_VALUE;
    return guarded([&] {
        // Copied first: the message may be this one.
        BMessage copy(*message);
        return add_value(fData, name, B_MESSAGE_TYPE,
            [&](Field& field) { field.messages.push_back(std::move(copy)); });
    });
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    if (!is_raw_type(type))
        return B_BAD_TYPE;
    // An empty value is allowed, with or without a pointer. The upper bound covers this value
    // alone; the total over all fields is checked in FlattenedSize.
    if (numBytes < 0 || uint64(numBytes) > FlatFormat::kMaxSize
        || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    return add_blob(fData, name, type, data, size_t(numBytes));
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const Field* field;
    status_t status = locate(fData.get(), name, B_STRING_TYPE, index, &field);
    // Points into the message's own storage, so the caller must not free it.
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
    return find_fixed(fData.get(), name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
    return find_fixed(fData.get(), name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindInt64(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    // The value is stored as a uint8, so it is read into one and converted. *value is written only
    // on success.
    uint8 byte;
    status_t status = find_fixed(fData.get(), name, B_BOOL_TYPE, index, &byte);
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
    return find_fixed(fData.get(), name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFloat(name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
    return find_fixed(fData.get(), name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
    return FindDouble(name, 0, value);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    const Field* field;
    status_t status = locate(fData.get(), name, B_MESSAGE_TYPE, index, &field);
    if (status != B_OK)
        return status;
    // The copy allocates, so it runs inside guarded. message may even be this message, since the
    // assignment copies the nested one before it drops the old fields.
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
    const Field* field;
    status_t status = locate(fData.get(), name, type, index, &field);
    if (status != B_OK)
        return status;
    // Nested messages have no bytes of their own to point at; FindMessage copies them out.
    if (field->type == B_MESSAGE_TYPE)
        return B_BAD_TYPE;
    // The field's own type decides from here on, because the requested one may be B_ANY_TYPE.
    if (const size_t size = MessageData::FixedSize(field->type)) {
        *data = field->fixed.data() + size_t(index) * size;
        *numBytes = ssize_t(size);
    } else {
        // c_str never returns null, so an empty raw value gives a usable pointer with a size of 0,
        // and the string "abc" gives a size of 4.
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
    return replace_blob(fData, name, B_STRING_TYPE, index, string, std::strlen(string));
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return replace_fixed(fData, name, B_INT32_TYPE, index, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceInt32(name, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
    return replace_fixed(fData, name, B_INT64_TYPE, index, value);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
    return ReplaceInt64(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    return replace_fixed(fData, name, B_BOOL_TYPE, index, uint8(value ? 1 : 0));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
    return replace_fixed(fData, name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return ReplaceFloat(name, 0, value);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
    return replace_fixed(fData, name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
    return ReplaceDouble(name, 0, value);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    if (message == nullptr || nesting_depth(*message) + 1 > kMaxNestingDepth)
        return B_BAD_VALUE;
    return guarded([&] {
        // Copied before the target is looked up, so message may be this message or one of its own
        // nested ones.
        BMessage copy(*message);
        Field* field;
        status_t status = locate(fData, name, B_MESSAGE_TYPE, index, &field);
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
    // Also keeps the wildcard out: locate would match it with any field, and replace_blob would
    // then index blobs in a field that keeps its values elsewhere.
    if (!is_raw_type(type))
        return B_BAD_TYPE;
    if (numBytes < 0 || uint64(numBytes) > FlatFormat::kMaxSize
        || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    return replace_blob(fData, name, type, index, data, size_t(numBytes));
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Field* field = fData ? fData->Find(name) : nullptr;
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // Both results are optional, and a null pointer skips that one.
    if (type)
        *type = field->type;
    if (count)
        *count = field->Count();
    return B_OK;
}

status_t BMessage::GetInfo(int32 index, const char** name, type_code* type, int32* count) const
{
    // CountNames is 0 without storage, so every index is refused then and fData is not null below.
    if (index < 0 || index >= CountNames())
        return B_BAD_INDEX;
    const Field& field = fData->fields[size_t(index)];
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
    // Saved before the erase, which invalidates found.
    const size_t position = found->second;
    fData->index.erase(found);
    fData->fields.erase(fData->fields.begin() + ptrdiff_t(position));
    // Later fields have moved down by one, so their index entries must follow. With a, b and c at
    // 0, 1 and 2, removing b moves c from 2 to 1. Skipping this would make later lookups return
    // the wrong field.
    for (auto& entry : fData->index) {
        if (entry.second > position)
            entry.second--;
    }
    return B_OK;
}

void BMessage::MakeEmpty()
{
    // Only the fields go; what keeps its value, unlike in Unflatten.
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
    // Removing the last field leaves storage behind while a new message has none, so emptiness is
    // tested by count and not by pointer. Past that test the counts are equal and not zero, so
    // neither fData is null.
    return IsEmpty() || fData->fields == other.fData->fields;
}

ssize_t BMessage::FlattenedSize() const
{
    // The sum is made in 64 bits and compared before the cast, so a message that is too large
    // gives an error and not a wrapped size.
    const uint64 size = FlatFormat::Size(*this);
    if (size > FlatFormat::kMaxSize)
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
    // The writer gets the exact size needed and not the size of the buffer. Size and Write work
    // out the layout separately, so the check below reports B_ERROR if they ever disagree.
    FlatWriter writer(buffer, size_t(needed));
    FlatFormat::Write(*this, writer);
    return writer.Overflowed() || writer.Position() != size_t(needed) ? B_ERROR : B_OK;
}

status_t BMessage::Unflatten(const char* buffer)
{
    return Unflatten(buffer, SIZE_MAX);
}

status_t BMessage::Unflatten(const char* buffer, size_t size)
{
    // Cleared before anything is checked. Read changes the message only on success, so each
    // failure, a failed allocation included, leaves it empty. The buffer must therefore not point
    // into this message's own values.
    what = 0;
    fData.reset();
    if (buffer == nullptr)
        return B_BAD_VALUE;
    return guarded([&] { return FlatFormat::Read(buffer, size, this); });
}

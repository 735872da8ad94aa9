// A message: a `what` code and named, typed fields, each holding one or more values.
//
// Flatten/Unflatten use this layer's own byte format, documented in FlatFormat.h. The flattened
// form carries its own total length, so a reader that has only a pointer can bound every read
// after checking the magic number and version.
#pragma once

#include "support/Errors.h"
#include "support/TypeCodes.h"
#include "support/Types.h"

#include <memory>

struct MessageData;

class BMessage {
public:
    // Field names are 1 to kMaxNameLength bytes.
    static constexpr int32 kMaxNameLength = 255;
    // How deep messages may nest inside messages: AddMessage/ReplaceMessage refuse (B_BAD_VALUE)
    // and Unflatten rejects (B_BAD_DATA) anything deeper, so copying, comparing, flattening and
    // destroying a message never recurse further than this.
    static constexpr int32 kMaxNestingDepth = 32;

    uint32 what;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage(BMessage&& other) noexcept;
    BMessage& operator=(const BMessage& other);
    BMessage& operator=(BMessage&& other) noexcept;
    ~BMessage();

    status_t AddString(const char* name, const char* string);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddMessage(const char* name, const BMessage* message);
    // Raw bytes under any type code other than the typed ones above.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes);

    // Find* return B_NAME_NOT_FOUND for a missing name, B_BAD_TYPE for a field of another type
    // and B_BAD_INDEX past its last value. Pointers stay valid until the message changes.
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, const char** string) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindData(
        const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;

    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
    status_t ReplaceMessage(const char* name, const BMessage* message);
    status_t ReplaceData(
        const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);

    // The type and number of values of a field.
    status_t GetInfo(const char* name, type_code* type, int32* count) const;
    // The index-th field in insertion order.
    status_t GetInfo(int32 index, const char** name, type_code* type, int32* count) const;
    int32 CountNames() const;
    bool HasField(const char* name) const;
    status_t RemoveName(const char* name);
    void MakeEmpty();
    bool IsEmpty() const;

    // Field by field equality, `what` included, fields in the same order. Values compare by
    // their bytes, so a NaN equals itself and 0.0 differs from -0.0.
    bool operator==(const BMessage& other) const;
    bool operator!=(const BMessage& other) const { return !(*this == other); }

    // The bytes Flatten writes; B_BUFFER_OVERFLOW (negative) for a message too large to flatten
    // (over INT32_MAX bytes).
    ssize_t FlattenedSize() const;
    // B_BUFFER_OVERFLOW when size < FlattenedSize().
    status_t Flatten(char* buffer, ssize_t size) const;
    // From a pointer alone: the header's own length bounds every read. On any failure the
    // message is left empty (what 0, no fields).
    status_t Unflatten(const char* buffer);
    // Bounded by `size` as well as by the header's length; bytes past that length are not read.
    status_t Unflatten(const char* buffer, size_t size);

private:
    friend struct MessageData;
    std::unique_ptr<MessageData> fData;
};

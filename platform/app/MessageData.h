// The storage behind a BMessage: its fields in insertion order and an index by name. Internal to
// the platform: BMessage.cpp keeps the typed accessors on it, FlatFormat.cpp the flattened form.
#pragma once

#include "app/BMessage.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct MessageData {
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
            if (size_t size = FixedSize(type))
                return int32(fixed.size() / size);
            if (type == B_MESSAGE_TYPE)
                return int32(messages.size());
            return int32(blobs.size());
        }

        bool operator==(const Field& other) const = default;
    };

    // Bytes of one value of a fixed-size type; 0 for types whose values vary in length.
    static size_t FixedSize(type_code type)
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

    std::vector<Field> fields;
    // Field position by name.
    std::map<std::string, size_t, std::less<>> index;

    // The storage, made when missing.
    static MessageData& Of(std::unique_ptr<MessageData>& data)
    {
        if (!data)
            data = std::make_unique<MessageData>();
        return *data;
    }

    // The storage of `message`; null while it has never had a field.
    static const MessageData* Of(const BMessage& message) { return message.fData.get(); }

    // Gives `message` a new `what` and storage in place of its own.
    static void Adopt(BMessage* message, uint32 what, std::unique_ptr<MessageData> data)
    {
        message->what = what;
        message->fData = std::move(data);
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
};

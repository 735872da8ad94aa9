/*
 * Describe switches on the resource's type and builds one line from its bytes, leaving messages,
 * version records and icons to their own decoders. Data that does not fit its type goes through
 * fail, which puts the resource's name before the reason, and the text is then left as it was.
 * Strings and unknown types are accepted whatever bytes they hold.
 */
#include "info/ResourceFormatter.h"

#include "app/BMessage.h"
#include "format/AppVersionRecord.h"
#include "info/IconImage.h"
#include "support/Printable.h"
#include "support/TypeCodes.h"

#include <cstdio>

namespace {

constexpr size_t kRawPreviewBytes = 16;

status_t fail(std::string* error, const ResourceEntry& entry, const std::string& reason)
{
    if (error)
        *error = "resource \"" + entry.name + "\": " + reason;
    return B_BAD_DATA;
}

// Only the label and the five numbers go through the fixed buffer, which has room for them at
// their longest; the two strings are appended afterwards, so their length cannot cut the line
// short.
std::string describe_version(const char* what, const version_info& info)
{
    char numbers[160];
    std::snprintf(numbers, sizeof(numbers), "%s %u.%u.%u, variety %u, internal %u", what,
        unsigned(info.major), unsigned(info.middle), unsigned(info.minor), unsigned(info.variety),
        unsigned(info.internal));
    return std::string(numbers) + ", short " + ResourceFormatter::Quote(info.short_info) + ", long "
        + ResourceFormatter::Quote(info.long_info);
}

} // namespace

// Goes byte by byte so that a double quote is caught before printable() sees it: a"b comes out as
// "a\"b".
std::string ResourceFormatter::Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += "\\\"";
        else
            quoted += printable(std::string(1, c));
    }
    return quoted + "\"";
}

status_t ResourceFormatter::Describe(
    const ResourceEntry& entry, std::string* text, std::string* error)
{
    const std::vector<uint8>& data = entry.data;
    switch (entry.type) {
    case B_MIME_STRING_TYPE:
    case B_STRING_TYPE: {
        // Stored with their terminating NUL; one inside the string is shown escaped.
        size_t length = data.size();
        // Drops one NUL at most: the bytes 'a', 0, 0 keep their first NUL as part of the string.
        // Empty data skips the test and gives "".
        if (length > 0 && data[length - 1] == 0)
            length--;
        *text = Quote(std::string(data.begin(), data.begin() + ptrdiff_t(length)));
        return B_OK;
    }
    case B_MESSAGE_TYPE: {
        BMessage message;
        if (message.Unflatten(reinterpret_cast<const char*>(data.data()), data.size()) != B_OK)
            return fail(error, entry, "message does not unflatten");
        char line[96];
        // Counts names, not values: a field holding three values under one name counts once.
        int32 fields = message.CountNames();
        std::snprintf(line, sizeof(line), "message, what 0x%08x, %d field%s",
            unsigned(message.what), int(fields), fields == 1 ? "" : "s");
        *text = line;
        return B_OK;
    }
    case B_APP_VERSION_TYPE: {
        version_info app, system;
        std::string reason;
        if (AppVersionRecord::Decode(data.data(), data.size(), &app, &system, &reason) != B_OK)
            return fail(error, entry, reason);
        *text = describe_version("version", app) + "; "
            + (system.IsZero() ? std::string("system version all zero")
                               : describe_version("system version", system));
        return B_OK;
    }
    case B_APP_FLAGS_TYPE: {
        if (data.size() != 4)
            return fail(error, entry, "flags of " + std::to_string(data.size()) + " bytes, not 4");
        // Least significant byte first, whatever the host's byte order: 01 02 00 00 gives
        // 0x00000201. Each byte is widened to uint32 before its shift, so a top byte of 0x80 or
        // more does not overflow a signed int.
        uint32 flags = uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16
            | uint32(data[3]) << 24;
        char line[32];
        std::snprintf(line, sizeof(line), "flags 0x%08x", unsigned(flags));
        *text = line;
        return B_OK;
    }
    case B_LARGE_ICON_TYPE:
    case B_MINI_ICON_TYPE: {
        IconImage icon;
        std::string reason;
        if (icon.SetTo(entry, &reason) != B_OK)
            return fail(error, entry, reason);
        char line[96];
        std::snprintf(line, sizeof(line), "icon %dx%d, 8 bits a pixel, %d transparent",
            int(icon.Width()), int(icon.Height()), int(icon.CountTransparent()));
        *text = line;
        return B_OK;
    }
    default: {
        std::string line = "raw";
        // Data of exactly 16 bytes is shown whole; with 17, the first 16 are followed by " ...".
        for (size_t i = 0; i < data.size() && i < kRawPreviewBytes; i++) {
            char hex[4];
            std::snprintf(hex, sizeof(hex), " %02x", data[i]);
            line += hex;
        }
        if (data.size() > kRawPreviewBytes)
            line += " ...";
        *text = line;
        return B_OK;
    }
    }
}

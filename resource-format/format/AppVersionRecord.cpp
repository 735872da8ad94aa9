/*
 * Packs two version_info values into one fixed-size block and unpacks them again. Encode zeroes
 * the whole block first and then writes each record in place, so the helpers write only integers
 * and text, and the zeros left over serve as terminators and padding. Decode insists on that same
 * padding, so a block it accepts would encode back to the same bytes.
 */
#include "format/AppVersionRecord.h"

#include <cstring>

namespace {

void write32(uint8* p, uint32 value)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8(value >> (8 * i));
}

uint32 read32(const uint8* p)
{
    // Each byte is widened before its shift because a uint8 promotes to signed int, which cannot
    // hold 0x80 << 24.
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

bool put_string(uint8* field, size_t fieldSize, const std::string& text)
{
    // The text must be shorter than the field to leave room for the NUL: 63 bytes fit a 64-byte
    // field, 64 do not.
    if (text.size() >= fieldSize || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

bool get_string(const uint8* field, size_t fieldSize, std::string* text)
{
    const char* chars = reinterpret_cast<const char*>(field);
    // The search stops at the field's end; a result equal to fieldSize means there is no NUL in
    // it.
    size_t length = strnlen(chars, fieldSize);
    if (length == fieldSize)
        return false;
    for (size_t i = length; i < fieldSize; i++) {
        if (field[i] != 0)
            return false;
    }
    text->assign(chars, length);
    return true;
}

bool encode_record(uint8* record, const version_info& info)
{
    write32(record + 0, info.major);
    write32(record + 4, info.middle);
    write32(record + 8, info.minor);
    write32(record + 12, info.variety);
    write32(record + 16, info.internal);
    return put_string(record + 20, AppVersionRecord::kShortInfoSize, info.short_info)
        && put_string(record + 20 + AppVersionRecord::kShortInfoSize,
            AppVersionRecord::kLongInfoSize, info.long_info);
}

bool decode_record(const uint8* record, version_info* info)
{
    // Members are filled as they are read, so after a failure info may hold part of the record.
    info->major = read32(record + 0);
    info->middle = read32(record + 4);
    info->minor = read32(record + 8);
    info->variety = read32(record + 12);
    info->internal = read32(record + 16);
    return get_string(record + 20, AppVersionRecord::kShortInfoSize, &info->short_info)
        && get_string(record + 20 + AppVersionRecord::kShortInfoSize,
            AppVersionRecord::kLongInfoSize, &info->long_info);
}

} // namespace

status_t AppVersionRecord::Encode(const version_info& app, const version_info& system,
    std::vector<uint8>* out, std::string* error)
{
    out->assign(kResourceSize, 0);
    if (!encode_record(out->data(), app) || !encode_record(out->data() + kRecordSize, system)) {
        out->clear();
        if (error)
            *error = "a version string does not fit its field";
        return B_BAD_VALUE;
    }
    return B_OK;
}

status_t AppVersionRecord::Decode(
    const uint8* data, size_t size, version_info* app, version_info* system, std::string* error)
{
    if (size != kResourceSize) {
        if (error)
            *error = "version record of " + std::to_string(size) + " bytes, not "
                + std::to_string(kResourceSize);
        return B_BAD_DATA;
    }
    if (!decode_record(data, app) || !decode_record(data + kRecordSize, system)) {
        if (error)
            *error = "unterminated string in version record";
        return B_BAD_DATA;
    }
    return B_OK;
}

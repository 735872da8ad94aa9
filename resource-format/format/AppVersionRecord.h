// The value of a "BEOS:APP_VERSION" ('APPV') resource: the application's version record followed
// by the system's, which an add-on leaves all zero.
//
// Byte layout of one record, 340 bytes, integers little-endian:
//   0    uint32     major
//   4    uint32     middle
//   8    uint32     minor
//   12   uint32     variety (0 development, 1 alpha, 2 beta, 3 gamma, 4 golden master, 5 final)
//   16   uint32     internal
//   20   char[64]   short_info: NUL-terminated, NUL-padded
//   84   char[256]  long_info: NUL-terminated, NUL-padded
// The resource is two records, 680 bytes: the application's, then the system's.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>
#include <vector>

struct version_info {
    uint32 major = 0;
    uint32 middle = 0;
    uint32 minor = 0;
    uint32 variety = 0;
    uint32 internal = 0;
    std::string short_info;
    std::string long_info;

    bool IsZero() const
    {
        return major == 0 && middle == 0 && minor == 0 && variety == 0 && internal == 0
            && short_info.empty() && long_info.empty();
    }
};

class AppVersionRecord {
public:
    static constexpr size_t kShortInfoSize = 64;
    static constexpr size_t kLongInfoSize = 256;
    static constexpr size_t kRecordSize = 20 + kShortInfoSize + kLongInfoSize;
    static constexpr size_t kResourceSize = 2 * kRecordSize;

    // B_BAD_VALUE when a string does not fit its field with its NUL (or holds a NUL).
    static status_t Encode(const version_info& app, const version_info& system,
        std::vector<uint8>* out, std::string* error);
    // B_BAD_DATA for a wrong size, an unterminated string or bytes after a string's NUL.
    static status_t Decode(const uint8* data, size_t size, version_info* app, version_info* system,
        std::string* error);
};

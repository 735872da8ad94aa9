// Four-character type codes of message fields and resources.
#pragma once

#include "support/Types.h"

constexpr type_code make_type_code(char a, char b, char c, char d)
{
    // The first character takes the highest byte: C, S, T, R gives 0x43535452. The uint8 casts
    // keep a negative char from spreading ones over the bytes above it, and widening before the
    // shift keeps the top byte out of an int's sign bit.
    return (type_code(uint8(a)) << 24) | (type_code(uint8(b)) << 16) | (type_code(uint8(c)) << 8)
        | type_code(uint8(d));
}

// Built by shifts, so each number is the same on machines of either byte order.
enum : type_code {
    B_STRING_TYPE = make_type_code('C', 'S', 'T', 'R'),
    B_INT32_TYPE = make_type_code('L', 'O', 'N', 'G'),
    B_INT64_TYPE = make_type_code('L', 'L', 'N', 'G'),
    B_BOOL_TYPE = make_type_code('B', 'O', 'O', 'L'),
    B_FLOAT_TYPE = make_type_code('F', 'L', 'O', 'T'),
    B_DOUBLE_TYPE = make_type_code('D', 'B', 'L', 'E'),
    B_RAW_TYPE = make_type_code('R', 'A', 'W', 'T'),
    B_MESSAGE_TYPE = make_type_code('M', 'S', 'G', 'G'),
    B_MIME_STRING_TYPE = make_type_code('M', 'I', 'M', 'S'),
    B_APP_VERSION_TYPE = make_type_code('A', 'P', 'P', 'V'),
    B_APP_FLAGS_TYPE = make_type_code('A', 'P', 'P', 'F'),
    B_LARGE_ICON_TYPE = make_type_code('I', 'C', 'O', 'N'),
    B_MINI_ICON_TYPE = make_type_code('M', 'I', 'C', 'N'),
    B_ANY_TYPE = make_type_code('A', 'N', 'Y', 'T'),
};

// Fixed-size integer types and the identifiers every kit shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;

// A signed result: B_OK (0) for success, a negative code from Errors.h otherwise.
using status_t = int32;
// Microseconds, signed.
using bigtime_t = int64;
// Kernel object identifiers; -1 names nothing.
using thread_id = int32;
using sem_id = int32;
// Four-character type codes of message fields and resources.
using type_code = uint32;

// Status codes. Every failure is a distinct negative value; B_OK is 0.
#pragma once

#include "support/Types.h"

enum : status_t {
    B_OK = 0,
    B_ERROR = -1,

    B_GENERAL_ERROR_BASE = -0x7fff0000,
    B_NO_MEMORY = B_GENERAL_ERROR_BASE,
    B_BAD_VALUE,
    B_BAD_INDEX,
    B_BAD_TYPE,
    B_NAME_NOT_FOUND,
    B_NAME_IN_USE,
    B_BAD_DATA,
    B_BUFFER_OVERFLOW,
    B_TIMED_OUT,
    B_INTERRUPTED,
    B_NOT_ALLOWED,
    B_BUSY,
    B_UNSUPPORTED,

    B_KERNEL_ERROR_BASE = -0x7ffe0000,
    B_BAD_THREAD_ID = B_KERNEL_ERROR_BASE,
    B_BAD_THREAD_STATE,
    B_NO_MORE_THREADS,
    B_BAD_SEM_ID,
    B_NO_MORE_SEMS,
};

// A short English description of a status code, for diagnostics.
const char* strerror_status(status_t status);

/*
 * Maps a status code to a fixed English phrase.
 */
#include "support/Errors.h"

// The phrases are string literals: the pointer stays valid and must not be freed.
const char* strerror_status(status_t status)
{
    switch (status) {
    case B_OK:
        return "no error";
    case B_ERROR:
        return "general error";
    // Equal to B_GENERAL_ERROR_BASE, which therefore cannot have a case of its own;
    // B_BAD_THREAD_ID and B_KERNEL_ERROR_BASE are paired the same way.
    case B_NO_MEMORY:
        return "out of memory";
    case B_BAD_VALUE:
        return "bad value";
    case B_BAD_INDEX:
        return "index out of range";
    case B_BAD_TYPE:
        return "bad type";
    case B_NAME_NOT_FOUND:
        return "name not found";
    case B_NAME_IN_USE:
        return "name in use";
    case B_BAD_DATA:
        return "bad data";
    case B_BUFFER_OVERFLOW:
        return "buffer overflow";
    case B_TIMED_OUT:
        return "timed out";
    case B_INTERRUPTED:
        return "interrupted";
    case B_NOT_ALLOWED:
        return "operation not allowed";
    case B_BUSY:
        return "busy";
    case B_UNSUPPORTED:
        return "unsupported";
    case B_BAD_THREAD_ID:
        return "bad thread id";
    case B_BAD_THREAD_STATE:
        return "bad thread state";
    case B_NO_MORE_THREADS:
        return "no more threads";
    case B_BAD_SEM_ID:
        return "bad semaphore id";
    case B_NO_MORE_SEMS:
        return "no more semaphores";
    }
    // Any value without a case ends here, positive numbers included, so the result is never null.
    return "unknown error";
}

#include "info/FileByteSource.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

status_t FileByteSource::Open(const char* path, std::string* error)
{
    std::string reason;
    const status_t status = fFile.Open(path, &reason);
    if (status != B_OK && error)
        *error = reason;
    return status == B_BAD_TYPE ? B_BAD_VALUE : status;
}

bool FileByteSource::Read(uint64 offset, void* buffer, size_t length) const
{
    const int fd = fFile.Descriptor();
    if (fd < 0 || !InRange(offset, length, fFile.Size()))
        return false;
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
        ssize_t got = pread(fd, out, length, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A file that shrank under us reads short: that is a failure, not a partial result.
        if (got <= 0)
            return false;
        out += got;
        offset += uint64(got);
        length -= size_t(got);
    }
    return true;
}

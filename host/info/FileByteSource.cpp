#include "info/FileByteSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileByteSource::FileByteSource() = default;

FileByteSource::~FileByteSource()
{
    if (fFd >= 0)
        close(fFd);
}

status_t FileByteSource::Open(const char* path, std::string* error)
{
    if (fFd >= 0) {
        close(fFd);
        fFd = -1;
        fSize = 0;
    }
    // O_NONBLOCK so that a FIFO or device named by mistake cannot hang the open.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return B_ERROR;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        if (error)
            *error = std::strerror(errno);
        close(fd);
        return B_ERROR;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return B_BAD_VALUE;
    }
    fFd = fd;
    fSize = uint64(st.st_size);
    return B_OK;
}

bool FileByteSource::Read(uint64 offset, void* buffer, size_t length) const
{
    if (fFd < 0 || !InRange(offset, length, fSize))
        return false;
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
        ssize_t got = pread(fFd, out, length, off_t(offset));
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

#include "storage/RegularFile.h"

#include "storage/ReadBounded.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

status_t refuse(const struct stat& st, std::string* error)
{
    *error = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
    return B_BAD_TYPE;
}

status_t fail(int code, std::string* error)
{
    *error = std::strerror(code);
    return B_ERROR;
}

} // namespace

status_t RegularFile::Open(const char* path, std::string* error, int folder, bool followLink)
{
    fFd.Reset();
    fSize = 0;
    struct stat st;
    if (fstatat(folder, path, &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno, error);
    if (!S_ISREG(st.st_mode))
        return refuse(st, error);
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    UniqueFd fd(openat(folder, path, flags));
    if (!fd)
        return fail(errno, error);
    if (fstat(fd.Get(), &st) != 0)
        return fail(errno, error);
    if (!S_ISREG(st.st_mode))
        return refuse(st, error);
    fFd = std::move(fd);
    fSize = uint64(st.st_size);
    return B_OK;
}

int RegularFile::ReadAll(size_t limit, std::string* bytes) const
{
    if (!fFd)
        return EBADF;
    return read_bounded(fFd.Get(), limit, bytes);
}

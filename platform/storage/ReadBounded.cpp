/*
 * Drains a descriptor into a string chunk by chunk, stopping at the end, an error or the limit.
 */
#include "storage/ReadBounded.h"

#include <cerrno>
#include <unistd.h>

int read_bounded(int fd, std::size_t limit, std::string* bytes)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        // Bytes already in the string count too; a total of exactly the limit passes.
        if (bytes->size() + std::size_t(got) > limit)
            return EFBIG;
        bytes->append(chunk, std::size_t(got));
    }
}

// Reading a whole file that has a size limit (settings, resource sources): what an oversized or
// endless file (a FIFO, /dev/zero) gives is never held beyond the limit.
#pragma once

#include <cstddef>
#include <string>

// Appends what is left of `fd` to `bytes`, retrying reads that a signal interrupted. Returns 0 at
// the end of the file, the errno of a failed read, or EFBIG as soon as `bytes` would grow past
// `limit` bytes. The descriptor stays open.
int read_bounded(int fd, std::size_t limit, std::string* bytes);

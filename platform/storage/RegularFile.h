// The one way files are opened for reading here: settings, an add-on's bytes (`info`, and the
// check before loading one) and the resource compiler's source.
//
// Only a regular file is opened. A FIFO, device, socket or folder named by mistake is refused at
// once: it is looked at before the open (opening a FIFO waits for a writer, a device's open may
// act), and the open itself never blocks (O_NONBLOCK, which reading a regular file ignores), so
// that one swapped in between is refused by the look after it, not waited for.
#pragma once

#include "storage/UniqueFd.h"
#include "support/Errors.h"
#include "support/Types.h"

#include <fcntl.h>
#include <string>

class RegularFile {
public:
    // Opens `path`, relative to the folder `folder` (AT_FDCWD: as paths go), following a link at
    // its end unless `followLink` is false. B_BAD_TYPE for what is not a regular file ("is a
    // folder", "is not a regular file"), B_ERROR with the system's reason otherwise; `error` has
    // the phrase, without the path.
    status_t Open(
        const char* path, std::string* error, int folder = AT_FDCWD, bool followLink = true);

    int Descriptor() const { return fFd.Get(); }
    // The size when it was opened.
    uint64 Size() const { return fSize; }

    // Appends the rest of the file to `bytes`, as read_bounded does: 0 at its end, EFBIG past
    // `limit` bytes, or the errno of a failed read.
    int ReadAll(size_t limit, std::string* bytes) const;

private:
    UniqueFd fFd;
    uint64 fSize = 0;
};

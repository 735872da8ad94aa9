// An open file read with pread: only the ranges asked for are read.
#pragma once

#include "info/ByteSource.h"
#include "storage/RegularFile.h"
#include "support/Errors.h"

#include <string>

class FileByteSource : public ByteSource {
public:
    // Opens a regular file for reading (RegularFile's rule); `error` receives a one-line reason on
    // failure, B_BAD_VALUE for what is not a regular file.
    status_t Open(const char* path, std::string* error);

    uint64 Size() const override { return fFile.Size(); }
    bool Read(uint64 offset, void* buffer, size_t length) const override;

private:
    RegularFile fFile;
};

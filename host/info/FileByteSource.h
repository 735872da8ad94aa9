// An open file read with pread: only the ranges asked for are read.
#pragma once

#include "info/ByteSource.h"
#include "support/Errors.h"

#include <string>

class FileByteSource : public ByteSource {
public:
    FileByteSource();
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    // Opens a regular file for reading; `error` receives a one-line reason on failure.
    status_t Open(const char* path, std::string* error);

    uint64 Size() const override { return fSize; }
    bool Read(uint64 offset, void* buffer, size_t length) const override;

private:
    int fFd = -1;
    uint64 fSize = 0;
};

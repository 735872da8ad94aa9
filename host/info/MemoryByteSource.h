// Bytes already in memory (tests and the fuzzer); the caller keeps them alive.
#pragma once

#include "info/ByteSource.h"

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const void* data, size_t size)
        : fData(static_cast<const uint8*>(data))
        , fSize(size)
    { }

    uint64 Size() const override { return fSize; }
    bool Read(uint64 offset, void* buffer, size_t length) const override;

private:
    const uint8* fData;
    size_t fSize;
};

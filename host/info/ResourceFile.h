// An add-on file's metadata resources: the ".saver_resources" section of its ELF file, decoded.
#pragma once

#include "format/ResourceContainer.h"

#include <string>
#include <vector>

class ByteSource;

class ResourceFile {
public:
    // B_OK with the entries in the order they were written; otherwise a status with `error` set
    // to a one-line reason and `entries` empty.
    static status_t Read(
        const ByteSource& source, std::vector<ResourceEntry>* entries, std::string* error);
    // The same from a file on disk.
    static status_t ReadFile(
        const char* path, std::vector<ResourceEntry>* entries, std::string* error);
};

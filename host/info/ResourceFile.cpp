/*
 * Chains the steps from file to entries: open the file, find the section, decode its bytes. The
 * first step to fail ends the chain with its own status and reason.
 */
#include "info/ResourceFile.h"

#include "info/ElfSectionReader.h"
#include "info/FileByteSource.h"

status_t ResourceFile::Read(
    const ByteSource& source, std::vector<ResourceEntry>* entries, std::string* error)
{
    entries->clear();
    std::vector<uint8> section;
    ElfSectionReader reader(source);
    if (status_t status = reader.ReadSection(ResourceContainer::kSectionName, &section, error);
        status != B_OK)
        return status;
    return ResourceContainer::Decode(section.data(), section.size(), entries, error);
}

status_t ResourceFile::ReadFile(
    const char* path, std::vector<ResourceEntry>* entries, std::string* error)
{
    // Cleared here too, because a failed Open returns before Read could do it.
    entries->clear();
    FileByteSource file;
    if (status_t status = file.Open(path, error); status != B_OK)
        return status;
    return Read(file, entries, error);
}

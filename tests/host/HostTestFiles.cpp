#include "HostTestFiles.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

bool read_settings(const std::string& path, BMessage* message)
{
    std::string bytes = read_file(path);
    return !bytes.empty() && message->Unflatten(bytes.data(), bytes.size()) == B_OK;
}

bool make_special_file(mode_t type, const std::string& path)
{
    switch (type) {
    case S_IFIFO:
        return mkfifo(path.c_str(), 0600) == 0;
    case S_IFDIR:
        return mkdir(path.c_str(), 0700) == 0;
    case S_IFCHR:
        return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    default:
        return false;
    }
}

std::vector<SpecialFile> make_special_files(const TempFolder& folder)
{
    const SpecialFile all[] = {
        { "FIFO", folder / "fifo.settings", S_IFIFO },
        { "folder", folder / "folder.settings", S_IFDIR },
        { "a copy of /dev/null", folder / "null.settings", S_IFCHR },
    };
    std::vector<SpecialFile> files;
    for (const SpecialFile& file : all) {
        // A kind that cannot be made is left out, so the result may be shorter than the table.
        if (make_special_file(file.type, file.path))
            files.push_back(file);
    }
    return files;
}

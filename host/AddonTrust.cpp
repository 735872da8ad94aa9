#include "AddonTrust.h"

#include "storage/PathResolver.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

status_t resolve(const std::string& path, PathResolver::Result* found, std::string* error)
{
    PathResolver::Options options;
    options.what = "add-on";
    options.forWriting = false;
    options.forLoading = true;
    return PathResolver::Resolve(path, options, found, error);
}

} // namespace

status_t AddonTrust::CheckFolder(const std::string& folder, bool* exists, std::string* error)
{
    *exists = false;
    PathResolver::Result found;
    if (status_t status = resolve(folder, &found, error); status != B_OK)
        return status;
    if (!found.exists)
        return B_OK;
    // The folder itself, a link to it followed.
    const std::string walked = (std::filesystem::path(found.folderPath) / found.name).string();
    if (!S_ISDIR(found.status.st_mode)) {
        *error = "add-on folder " + walked + " is not a folder; nothing is loaded from it";
        return B_BAD_TYPE;
    }
    *exists = true;
    // Anyone who may add a name to it may plant an add-on, sticky or not.
    return PathResolver::CheckTrusted(found.status, "add-on folder", walked, false, error);
}

status_t AddonTrust::CheckFile(const std::string& path, std::string* walked, std::string* error)
{
    PathResolver::Result found;
    if (status_t status = resolve(path, &found, error); status != B_OK)
        return status;
    if (!found.exists) {
        *error = std::strerror(ENOENT);
        return B_NAME_NOT_FOUND;
    }
    *walked = (std::filesystem::path(found.folderPath) / found.name).string();
    struct stat holder;
    if (fstat(found.folder.Get(), &holder) != 0) {
        *error = "cannot look at " + found.folderPath + ": " + std::strerror(errno);
        return B_ERROR;
    }
    if (status_t status
        = PathResolver::CheckTrusted(holder, "add-on folder", found.folderPath, false, error);
        status != B_OK)
        return status;
    return PathResolver::CheckTrusted(found.status, "add-on file", *walked, false, error);
}

#include "storage/ProtectedLink.h"

bool ProtectedLink::MayFollow(const struct stat& link, const struct stat& folder, uid_t user)
{
    // Anyone else could point it anywhere, and change where between two looks.
    if (link.st_uid != user && link.st_uid != 0)
        return false;
    return KernelWouldFollow(link, folder, user);
}

bool ProtectedLink::KernelWouldFollow(
    const struct stat& link, const struct stat& folder, uid_t user)
{
    if (link.st_uid == user || link.st_uid == folder.st_uid)
        return true;
    const mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) != shared;
}

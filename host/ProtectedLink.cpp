/*
 * Walks a chain of links by hand, one link a turn, so that each is judged before it is read. A
 * turn looks at the current path with lstat and ends with success when that is missing or no link;
 * otherwise MayFollow weighs the link against its folder, and the link's text becomes the next
 * path.
 */
#include "ProtectedLink.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <vector>

bool ProtectedLink::MayFollow(const struct stat& link, const struct stat& folder, uid_t user)
{
    if (link.st_uid == user || link.st_uid == folder.st_uid)
        return true;
    // Both bits must be set to refuse: a folder of mode 1777 has them, while 0755 or 1755 lets the
    // link through.
    const mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) != shared;
}

std::string ProtectedLink::FolderOf(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

status_t ProtectedLink::Follow(const std::string& path, Target* target, std::string* error)
{
    std::string current = path;
    for (int links = 0;; links++) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) {
                *error = "cannot look at " + current + ": " + std::strerror(errno);
                return B_ERROR;
            }
            *target = Target { current, false, {} };
            return B_OK;
        }
        if (!S_ISLNK(st.st_mode)) {
            *target = Target { current, true, st };
            return B_OK;
        }
        // Here 40 links have been followed already: a file at their end was accepted above, a 41st
        // link is not.
        if (links == kMaxLinks) {
            *error = "cannot follow " + path + ": " + std::strerror(ELOOP);
            return B_ERROR;
        }
        std::string folder = FolderOf(current);
        struct stat folderStatus;
        if (stat(folder.c_str(), &folderStatus) != 0) {
            *error = "cannot look at " + folder + ": " + std::strerror(errno);
            return B_ERROR;
        }
        if (!MayFollow(st, folderStatus, geteuid())) {
            *error = "refusing to follow the symbolic link " + current
                + ": another user's link in a sticky world-writable folder";
            return B_NOT_ALLOWED;
        }
        // readlink truncates silently and adds no terminator, so a completely filled buffer is
        // taken as too long.
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0 || size_t(length) >= buffer.size()) {
            *error = "cannot read the symbolic link " + current + ": "
                + std::strerror(length < 0 ? errno : ENAMETOOLONG);
            return B_ERROR;
        }
        std::string next(buffer.data(), size_t(length));
        if (next.empty()) {
            *error = "cannot follow " + current + ": " + std::strerror(ENOENT);
            return B_ERROR;
        }
        // A relative text counts from the link's folder: "b" in /tmp/a gives /tmp/b. In the root
        // the folder is dropped, giving /b and not //b.
        if (next[0] != '/')
            next = (folder == "/" ? std::string() : folder) + "/" + next;
        current = next;
    }
}

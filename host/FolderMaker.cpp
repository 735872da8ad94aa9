#include "FolderMaker.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// A path that cannot be looked at (a dangling link) is not known to be in the way: what comes
// below it fails on its own.
bool in_the_way(const std::string& part)
{
    struct stat st;
    return stat(part.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

FolderMaker::FolderMaker(mode_t mode, InTheWay inTheWay)
    : fMode(mode)
    , fInTheWay(inTheWay)
{ }

bool FolderMaker::Make(const std::string& folder, std::string* error) const
{
    // Each folder along the way, from the top.
    for (std::string::size_type at = 1; at <= folder.size(); at++) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), fMode) == 0)
            continue;
        if (errno != EEXIST) {
            *error = "cannot create folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (fInTheWay == InTheWay::kNamed && in_the_way(part)) {
            *error = "cannot create folder " + part + ": a file of that name is in the way";
            return false;
        }
    }
    struct stat st;
    if (fInTheWay == InTheWay::kNotAFolder
        && (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        *error = folder + " is not a folder";
        return false;
    }
    return true;
}

bool FolderMaker::MakeParent(const std::string& path, std::string* error) const
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    return Make(path.substr(0, slash), error);
}

#include "storage/PathResolver.h"

#include "storage/ProtectedLink.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The names of `path` in order; the root, the empty name after a trailing slash and "." go,
// since they change nothing (where the walk starts is the caller's).
std::deque<std::string> names_of(const std::string& path)
{
    std::deque<std::string> names;
    for (const std::filesystem::path& element : std::filesystem::path(path)) {
        // ".." is kept, because its meaning depends on the folder reached after links:
        // "/a//./b/../c/" gives a, b, .., c.
        if (element != "/" && !element.empty() && element != ".")
            names.push_back(element.string());
    }
    return names;
}

// `name` is one name, never a path: it cannot replace the folder.
std::string joined(const std::string& folder, const std::string& name)
{
    // An empty folder, as at the start of a relative path, gives the bare name.
    return (std::filesystem::path(folder) / name).string();
}

status_t fail(std::string* error, status_t status, const std::string& line)
{
    *error = line;
    return status;
}

std::string cannot(const char* what, const std::string& path, int code)
{
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(code);
}

// A folder of the user's or root's: nobody else can rename what is in it.
status_t check_owner(
    int folder, const std::string& folderPath, const char* what, std::string* error)
{
    struct stat st;
    if (fstat(folder, &st) != 0)
        return fail(error, B_ERROR, cannot("look at", folderPath, errno));
    const uid_t user = geteuid();
    if (st.st_uid == user || st.st_uid == 0)
        return B_OK;
    return fail(error, B_NOT_ALLOWED,
        std::string(what) + " folder " + folderPath + " is owned by "
            + PathResolver::UserName(st.st_uid) + "; refusing to write there as "
            + PathResolver::UserName(user));
}

// A folder walked through by a loader: see Options::forLoading.
status_t check_walked(
    int folder, const std::string& folderPath, const char* what, std::string* error)
{
    struct stat st;
    if (fstat(folder, &st) != 0)
        return fail(error, B_ERROR, cannot("look at", folderPath, errno));
    return PathResolver::CheckTrusted(st, std::string(what) + " folder", folderPath, true, error);
}

// Meant for links that MayFollow has refused: a foreign owner is named as the reason, and what
// remains is put down to the sticky folder.
std::string refused_link(const std::string& link, const struct stat& st)
{
    if (st.st_uid != geteuid() && st.st_uid != 0) {
        return "refusing to follow the symbolic link " + link + ": it belongs to "
            + PathResolver::UserName(st.st_uid);
    }
    return "refusing to follow the symbolic link " + link
        + ": another user's link in a sticky world-writable folder";
}

} // namespace

std::string PathResolver::UserName(uid_t uid)
{
    // An entry too big for this buffer makes the lookup fail, and the number is returned, as for
    // an unknown user.
    std::vector<char> buffer(4096);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    return std::to_string(uid);
}

status_t PathResolver::CheckTrusted(const struct stat& st, const std::string& what,
    const std::string& path, bool stickyWillDo, std::string* error)
{
    const bool folder = S_ISDIR(st.st_mode);
    const std::string refusing = folder ? "; refusing to load from it" : "; refusing to load it";
    const uid_t user = geteuid();
    if (st.st_uid != user && st.st_uid != 0) {
        return fail(error, B_NOT_ALLOWED,
            what + " " + path + " is owned by " + UserName(st.st_uid) + refusing + " as "
                + UserName(user) + " (it must be yours or root's)");
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0
        && !(stickyWillDo && folder && (st.st_mode & S_ISVTX) != 0)) {
        return fail(error, B_NOT_ALLOWED,
            what + " " + path + " is writable by others" + refusing + " (chmod go-w " + path + ")");
    }
    return B_OK;
}

status_t PathResolver::Resolve(
    const std::string& path, const Options& options, Result* result, std::string* error)
{
    *result = Result();
    if (path.empty())
        return fail(error, B_BAD_VALUE, "no file name given");

    std::deque<std::string> pending = names_of(path);
    std::string walked = path[0] == '/' ? "/" : "";
    UniqueFd folder(open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return fail(error, B_ERROR, cannot("look at", walked.empty() ? "." : walked, errno));
    // Each folder as it is entered, under a loader's rule.
    auto entered = [&]() {
        return options.forLoading
            ? check_walked(folder.Get(), walked.empty() ? "." : walked, options.what, error)
            : B_OK;
    };
    if (status_t status = entered(); status != B_OK)
        return status;
    // "/" itself, or "." with nothing after it: no file's name, a folder.
    std::string name = pending.empty() ? "." : std::string();
    int links = 0;

    while (!pending.empty()) {
        name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        const std::string here = joined(walked, name);

        struct stat st;
        if (fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(error, B_ERROR, cannot("look at", here, errno));
            if (last)
                break;
            // A folder on the way is missing: a reader finds no file there.
            if (!options.forWriting) {
                result->folderPath = here;
                result->name = names_of(path).back();
                return B_OK;
            }
            if (options.folderMode == 0) {
                return fail(error, B_NAME_NOT_FOUND,
                    "cannot write " + path + ": the folder " + here + " does not exist");
            }
            if (status_t status
                = check_owner(folder.Get(), walked.empty() ? "." : walked, options.what, error);
                status != B_OK)
                return status;
            if (mkdirat(folder.Get(), name.c_str(), options.folderMode) != 0 && errno != EEXIST)
                return fail(error, B_ERROR, cannot("create folder", here, errno));
            // Looked at again like any folder: made now, or by someone else a moment ago.
            pending.push_front(name);
            continue;
        }

        if (S_ISLNK(st.st_mode)) {
            if (++links > ProtectedLink::kMaxLinks)
                return fail(error, B_ERROR, cannot("follow", path, ELOOP));
            struct stat folderStatus;
            if (fstat(folder.Get(), &folderStatus) != 0)
                return fail(error, B_ERROR, cannot("look at", walked, errno));
            if (!ProtectedLink::MayFollow(st, folderStatus, geteuid()))
                return fail(error, B_NOT_ALLOWED, refused_link(here, st));
            std::vector<char> buffer(PATH_MAX + 1);
            ssize_t length = readlinkat(folder.Get(), name.c_str(), buffer.data(), buffer.size());
            if (length < 0 || size_t(length) >= buffer.size()) {
                return fail(error, B_ERROR,
                    "cannot read the symbolic link " + here + ": "
                        + std::strerror(length < 0 ? errno : ENAMETOOLONG));
            }
            const std::string target(buffer.data(), size_t(length));
            if (target.empty())
                return fail(error, B_ERROR, cannot("follow", here, ENOENT));
            std::deque<std::string> names = names_of(target);
            // A link to "/" or to "." names the folder itself.
            if (names.empty())
                names.push_back(".");
            pending.insert(pending.begin(), names.begin(), names.end());
            if (target[0] == '/') {
                folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder)
                    return fail(error, B_ERROR, cannot("look at", "/", errno));
                walked = "/";
                if (status_t status = entered(); status != B_OK)
                    return status;
            }
            continue;
        }

        if (last) {
            result->exists = true;
            result->status = st;
            break;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(error, B_BAD_TYPE, here + " is not a folder");
        // O_NOFOLLOW: a folder swapped for a link since the look above is not entered.
        UniqueFd next(
            openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            return fail(error, B_ERROR, cannot("look at", here, errno));
        folder = std::move(next);
        walked = here;
        if (status_t status = entered(); status != B_OK)
            return status;
    }

    result->folderPath = walked.empty() ? "." : walked;
    result->name = name;
    if (name == "." || name == "..") {
        // The path names a folder: what is there is that folder.
        result->exists = fstatat(folder.Get(), name.c_str(), &result->status, 0) == 0;
    }
    if (options.forWriting) {
        if (status_t status = check_owner(folder.Get(), result->folderPath, options.what, error);
            status != B_OK)
            return status;
    }
    result->folder = std::move(folder);
    return B_OK;
}

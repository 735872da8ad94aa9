#include "SettingsStore.h"

#include "app/BMessage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string errno_text(int error)
{
    return std::strerror(error);
}

std::string parent_of(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// mkdir -p. Fails when a part of the path exists and is not a folder.
bool make_folders(const std::string& folder, std::string* error)
{
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        *error = "cannot create folder " + folder + ": a file of that name is in the way";
        return false;
    }
    std::string parent = parent_of(folder);
    if (parent != folder && !make_folders(parent, error))
        return false;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "cannot create folder " + folder + ": " + errno_text(errno);
        return false;
    }
    return true;
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The file a symbolic link at `path` points to, so that saving replaces the settings and not the
// link; `path` itself otherwise.
std::string resolve_link(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string target = resolved;
    free(resolved);
    return target;
}

} // namespace

SettingsStore::SettingsStore(std::string path)
    : fPath(std::move(path))
{ }

std::string SettingsStore::DefaultPath(const std::string& addonFileName, std::string* error)
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            if (error)
                *error
                    = "no folder for the settings: set XDG_CONFIG_HOME or HOME, or use --settings";
            return std::string();
        }
        base = std::string(home) + "/.config";
    }
    return base + "/saverhost/" + addonFileName + ".settings";
}

void* SettingsStore::Load(size_t* size, std::string* warning) const
{
    *size = 0;
    int fd = open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a missing folder on the way to it, is no settings yet.
        if (errno != ENOENT && errno != ENOTDIR)
            *warning = "cannot read " + fPath + " (" + errno_text(errno) + ")";
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *warning = fPath + " is not a regular file";
        close(fd);
        return nullptr;
    }
    if (size_t(st.st_size) > kMaxSize) {
        *warning = fPath + " is too large to be settings";
        close(fd);
        return nullptr;
    }

    std::vector<char> bytes;
    bytes.reserve(size_t(st.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *warning = "cannot read " + fPath + " (" + errno_text(errno) + ")";
            close(fd);
            return nullptr;
        }
        if (got == 0)
            break;
        if (bytes.size() + size_t(got) > kMaxSize) {
            *warning = fPath + " is too large to be settings";
            close(fd);
            return nullptr;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    close(fd);

    BMessage message;
    if (bytes.empty() || message.Unflatten(bytes.data(), bytes.size()) != B_OK) {
        *warning = fPath + " does not hold valid settings";
        return nullptr;
    }

    void* copy = std::malloc(bytes.size());
    if (copy == nullptr) {
        *warning = "out of memory reading " + fPath;
        return nullptr;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    *size = bytes.size();
    return copy;
}

status_t SettingsStore::MakeFolder(std::string* error) const
{
    return make_folders(parent_of(resolve_link(fPath)), error) ? B_OK : B_ERROR;
}

status_t SettingsStore::Save(const void* data, size_t size, std::string* error) const
{
    std::string target = resolve_link(fPath);
    std::string folder = parent_of(target);
    if (!make_folders(folder, error))
        return B_ERROR;

    // A hidden name beside the target: the same file system, so the rename is atomic.
    std::string::size_type slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string stem = (folder == "/" ? std::string() : folder) + "/." + base + ".";

    // Written unnamed where the file system can, and named only once it is whole, so a kill in
    // the middle of the write leaves nothing behind.
    std::string tempPath;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        std::vector<char> pattern(stem.begin(), stem.end());
        for (char c : std::string("XXXXXX"))
            pattern.push_back(c);
        pattern.push_back('\0');
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        tempPath = pattern.data();
    }
    if (fd < 0) {
        *error = "cannot write " + fPath + ": " + errno_text(errno);
        return B_ERROR;
    }

    // A replaced file keeps its permissions; a new one is private to the user.
    struct stat old;
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(fd, old.st_mode & 07777);

    int failure = 0;
    if (!write_all(fd, static_cast<const char*>(data), size) || fsync(fd) != 0)
        failure = errno;
    if (failure == 0 && unnamed) {
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        tempPath = stem + std::to_string(getpid()) + ".tmp";
        unlink(tempPath.c_str()); // left by a killed process that had our pid
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            failure = errno;
            tempPath.clear();
        }
    }
    if (close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(tempPath.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        if (!tempPath.empty())
            unlink(tempPath.c_str());
        *error = "cannot write " + fPath + ": " + errno_text(failure);
        return B_ERROR;
    }

    // The rename itself lasts only once the folder's entry is on disk.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return B_OK;
}

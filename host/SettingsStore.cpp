#include "SettingsStore.h"

#include "FolderMaker.h"
#include "ProtectedLink.h"
#include "app/BMessage.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string errno_text(int error)
{
    return std::strerror(error);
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

// Sets the mode, writes everything and flushes it to disk; errno tells why when it fails.
bool fill(int fd, mode_t mode, const void* data, size_t size)
{
    return fchmod(fd, mode) == 0 && write_all(fd, static_cast<const char*>(data), size)
        && fsync(fd) == 0;
}

// Temporaries are ".<name>.tmp.<pid>": the pid says whether the process that wrote one is gone.
std::string temporary_prefix(const std::string& base)
{
    return "." + base + ".tmp.";
}

// Removes the temporaries of `base` that a killed run left behind: those of processes that no
// longer exist, and only the user's own regular files.
void remove_stale_temporaries(const std::string& folder, const std::string& base)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const std::string prefix = temporary_prefix(base);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const char* digits = name + prefix.size();
        size_t length = std::strlen(digits);
        if (length == 0 || length > 9 || std::strspn(digits, "0123456789") != length)
            continue;
        pid_t pid = pid_t(std::atol(digits));
        // Our own pid is a leftover of an earlier process; the save replaces it.
        if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == geteuid())
            unlinkat(dirfd(dir), name, 0);
    }
    closedir(dir);
}

} // namespace

struct SettingsStore::Target {
    std::string path; // the file to replace: the settings path with its links followed
    std::string folder;
    std::string base;
    // A replaced file of the user's keeps its read and write bits, say a group's right to read;
    // set-id, sticky and execute bits have no business on data. A new file is the user's alone.
    mode_t mode = 0600;
};

SettingsStore::SettingsStore(std::string path, std::string fdFolder)
    : fPath(std::move(path))
    , fFdFolder(std::move(fdFolder))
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
    ProtectedLink::Target file;
    std::string reason;
    if (ProtectedLink::Follow(fPath, &file, &reason) != B_OK) {
        *warning = reason;
        return nullptr;
    }
    // A missing file, or a missing folder on the way to it, is no settings yet.
    if (!file.exists)
        return nullptr;
    // Checked before opening: opening a FIFO waits for a writer, opening a device may act.
    if (!S_ISREG(file.status.st_mode)) {
        *warning = fPath + " is not a regular file";
        return nullptr;
    }
    int fd = open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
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

status_t SettingsStore::Prepare(Target* target, std::string* error) const
{
    ProtectedLink::Target file;
    if (status_t status = ProtectedLink::Follow(fPath, &file, error); status != B_OK)
        return status;
    if (file.exists && !S_ISREG(file.status.st_mode)) {
        *error = fPath + (S_ISDIR(file.status.st_mode) ? " is a folder" : " is not a regular file")
            + "; it is not replaced";
        return B_BAD_TYPE;
    }
    target->path = file.path;
    target->folder = ProtectedLink::FolderOf(file.path);
    std::string::size_type slash = file.path.rfind('/');
    target->base = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
    target->mode = 0600;
    if (file.exists && file.status.st_uid == geteuid())
        target->mode = file.status.st_mode & 0666;
    if (!FolderMaker::ForSettings().Make(target->folder, error))
        return B_ERROR;
    if (faccessat(AT_FDCWD, target->folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        *error = "cannot write " + fPath + ": " + errno_text(errno);
        return B_NOT_ALLOWED;
    }
    return B_OK;
}

status_t SettingsStore::MakeFolder(std::string* error) const
{
    Target target;
    return Prepare(&target, error);
}

int SettingsStore::OpenTemporary(
    const Target& target, const void* data, size_t size, std::string* tempPath, int* failure) const
{
    // Beside the target: the same file system, so the rename is atomic.
    *tempPath = (target.folder == "/" ? std::string() : target.folder) + "/"
        + temporary_prefix(target.base) + std::to_string(getpid());

    // Written unnamed where the file system can, and named only once it is whole, so a kill in
    // the middle of the write leaves nothing behind.
    if (!fFdFolder.empty()) {
        int fd = open(target.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (!fill(fd, target.mode, data, size)) {
                *failure = errno;
                close(fd);
                return -1;
            }
            unlink(tempPath->c_str()); // left by a killed process that had our pid
            std::string self = fFdFolder + "/" + std::to_string(fd);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath->c_str(), AT_SYMLINK_FOLLOW) == 0
                || linkat(fd, "", AT_FDCWD, tempPath->c_str(), AT_EMPTY_PATH) == 0)
                return fd;
            // No /proc mounted, and no privilege to link a descriptor itself: a named file.
            close(fd);
        }
    }

    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(tempPath->c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST && unlink(tempPath->c_str()) == 0)
        fd = open(tempPath->c_str(), flags, 0600);
    if (fd < 0) {
        *failure = errno;
        return -1;
    }
    if (!fill(fd, target.mode, data, size)) {
        *failure = errno;
        close(fd);
        unlink(tempPath->c_str());
        return -1;
    }
    return fd;
}

status_t SettingsStore::Save(const void* data, size_t size, std::string* error) const
{
    // Whatever the add-on handed back goes to its next module_initialize: garbage would replace
    // good settings with nothing.
    BMessage message;
    if (size == 0 || message.Unflatten(static_cast<const char*>(data), size) != B_OK) {
        *error = "the settings the add-on handed back are not a flattened message; " + fPath
            + " is kept as it was";
        return B_BAD_DATA;
    }

    Target target;
    if (status_t status = Prepare(&target, error); status != B_OK)
        return status;
    remove_stale_temporaries(target.folder, target.base);

    std::string tempPath;
    int failure = 0;
    int fd = OpenTemporary(target, data, size, &tempPath, &failure);
    if (fd < 0) {
        *error = "cannot write " + fPath + ": " + errno_text(failure);
        return B_ERROR;
    }
    if (close(fd) != 0)
        failure = errno;
    if (failure == 0 && rename(tempPath.c_str(), target.path.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        unlink(tempPath.c_str());
        *error = "cannot write " + fPath + ": " + errno_text(failure);
        return B_ERROR;
    }

    // The rename itself lasts only once the folder's entry is on disk.
    int dir = open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return B_OK;
}

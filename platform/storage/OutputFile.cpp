#include "storage/OutputFile.h"

#include "storage/KernelFileSystem.h"
#include "storage/PathResolver.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files whose temporaries have a name in this process: that name is one per process.
std::mutex gClaimsLock;
std::condition_variable gClaimReleased;
std::set<std::string> gClaims;

// Blocks until no other object holds the key. A thread that asks for a key it already holds waits
// forever, as nobody else releases it.
void claim(const std::string& key)
{
    std::unique_lock<std::mutex> lock(gClaimsLock);
    gClaimReleased.wait(lock, [&] { return gClaims.count(key) == 0; });
    gClaims.insert(key);
}

void release(const std::string& key)
{
    {
        std::lock_guard<std::mutex> lock(gClaimsLock);
        gClaims.erase(key);
    }
    // Waiters for different keys share this condition, so all are woken and each checks its own
    // key; waking one could pick a thread whose key is still taken.
    gClaimReleased.notify_all();
}

// On failure errno is left as write set it, for the caller to report. Some of the bytes may have
// been written by then.
bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part: of 10 bytes with 4 taken, the next turn offers the remaining
        // 6.
        data += written;
        size -= size_t(written);
    }
    return true;
}

// "0", "12": digits as to_string writes a pid, no sign and no leading zero.
bool parse_pid(const char* digits, pid_t* pid)
{
    size_t length = std::strlen(digits);
    // Ten digits are enough for INT_MAX (2147483647) and too few to overflow the long long below.
    if (length == 0 || length > 10 || std::strspn(digits, "0123456789") != length
        || (digits[0] == '0' && length > 1))
        return false;
    long long value = std::atoll(digits);
    // Refuses what the digit check lets through: "9999999999" is above INT_MAX, and "0" would make
    // kill address the caller's process group instead of one process.
    if (value <= 0 || value > INT_MAX)
        return false;
    *pid = pid_t(value);
    return true;
}

// Removes from `folder` the temporaries of files that `isFile` accepts (by name) whose processes
// are gone.
template <typename IsFile> void sweep_temporaries(int folder, const IsFile& isFile)
{
    UniqueFd fd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = fd ? fdopendir(fd.Get()) : nullptr;
    if (dir == nullptr)
        return;
    fd.Release();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string::size_type mark = name.rfind(".tmp.");
        pid_t pid;
        // Only the names OutputFile gives, and only those of processes that are gone; our own
        // pid's is a leftover of an earlier process, which a write of that file replaces.
        if (name[0] != '.' || mark == std::string::npos || mark < 2
            || !parse_pid(name.c_str() + mark + 5, &pid)
            || OutputFile::TemporaryName(name.substr(1, mark - 1), pid) != name
            || !isFile(name.substr(1, mark - 1)) || pid == getpid() || kill(pid, 0) == 0
            || errno != ESRCH)
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == geteuid())
            unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

} // namespace

OutputFile::OutputFile(std::string path, OutputKind kind, std::string fdFolder)
    : fPath(std::move(path))
    , fKind(kind)
    , fFdFolder(std::move(fdFolder))
{ }

OutputFile::~OutputFile()
{
    // An object that goes without a Commit removes its temporary and lets waiting writers of the
    // same file continue.
    Abandon();
}

std::string OutputFile::TemporaryName(const std::string& name, pid_t pid)
{
    return "." + name + ".tmp." + std::to_string(pid);
}

status_t OutputFile::Check(std::string* error)
{
    return Resolve(error);
}

status_t OutputFile::Resolve(std::string* error)
{
    PathResolver::Options options;
    options.what = fKind.what;
    options.forWriting = true;
    options.folderMode = !fKind.makesFolders ? 0 : fKind.isPrivate ? 0700 : 0755;
    PathResolver::Result found;
    if (status_t status = PathResolver::Resolve(fPath, options, &found, error); status != B_OK)
        return status;
    if (const char* kernels = kernel_file_system(found.folder.Get())) {
        *error = "cannot write " + fPath + ": " + found.folderPath + " is on the kernel's "
            + kernels + ", not a file system for files";
        return B_NOT_ALLOWED;
    }
    // Checked before anything is opened: opening a FIFO waits for a reader, a device may act.
    if (found.exists && !S_ISREG(found.status.st_mode)) {
        *error = fPath + (S_ISDIR(found.status.st_mode) ? " is a folder" : " is not a regular file")
            + "; it is not replaced";
        return B_BAD_TYPE;
    }
    if (faccessat(found.folder.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        *error = "cannot write " + fPath + ": " + std::strerror(errno);
        return B_NOT_ALLOWED;
    }
    // Set-id, sticky and execute bits have no business on data.
    fSetMode = fKind.isPrivate;
    fMode = 0600;
    if (fKind.isPrivate && found.exists && found.status.st_uid == geteuid())
        fMode = found.status.st_mode & 0666;
    fFolder = std::move(found.folder);
    fName = found.name;
    return B_OK;
}

status_t OutputFile::Begin(std::string* error)
{
    // Must come before Resolve, which replaces fFolder: an earlier temporary can be unlinked only
    // through the folder it was made in.
    Abandon();
    if (status_t status = Resolve(error); status != B_OK)
        return status;
    if (fKind.sweepsTemporaries)
        SweepTemporaries();
    return OpenTemporary(error);
}

status_t OutputFile::OpenTemporary(std::string* error)
{
    const mode_t createMode = fKind.isPrivate ? 0600 : 0666;
    int failure = 0;
    // Unnamed where the file system can, and named only once it is whole, so a kill in the
    // middle of the write leaves nothing behind. Read back if it cannot be named (see Commit).
    if (!fFdFolder.empty()) {
        // If this fails, the named fallback below is tried, and its errno replaces this one.
        fTemporary.Reset(openat(fFolder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, createMode));
        failure = errno;
    }
    if (!fTemporary) {
        if (!ClaimName()) {
            failure = errno;
        } else {
            const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
            const char* name = fTemporaryName.c_str();
            fTemporary.Reset(openat(fFolder.Get(), name, flags, createMode));
            // Left by a killed process that had our pid.
            if (!fTemporary && errno == EEXIST && unlinkat(fFolder.Get(), name, 0) == 0)
                fTemporary.Reset(openat(fFolder.Get(), name, flags, createMode));
            failure = errno;
            // The name is dropped because this object did not create that file, so Abandon must
            // not unlink it.
            if (!fTemporary)
                fTemporaryName.clear();
        }
    }
    // fchmod is not subject to the umask, so a private file gets exactly fMode, whatever mode it
    // was created with.
    if (fTemporary && fSetMode && fchmod(fTemporary.Get(), fMode) != 0) {
        failure = errno;
        fTemporary.Reset();
    }
    if (!fTemporary) {
        Abandon();
        *error = "cannot write " + fPath + ": " + std::strerror(failure);
        return B_ERROR;
    }
    return B_OK;
}

bool OutputFile::ClaimName()
{
    struct stat folder;
    if (fstat(fFolder.Get(), &folder) != 0)
        return false;
    // Built from device and inode, as in "2049:131/settings", so two paths that lead to the same
    // folder give the same key.
    fClaim = std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "/" + fName;
    claim(fClaim);
    fTemporaryName = TemporaryName(fName, getpid());
    return true;
}

// Runs in Commit for a temporary that is still unnamed. On failure fTemporaryName may remain set,
// which lets Abandon remove the file.
status_t OutputFile::NameTemporary(int* failure)
{
    if (!ClaimName()) {
        *failure = errno;
        return B_ERROR;
    }
    const char* name = fTemporaryName.c_str();
    unlinkat(fFolder.Get(), name, 0); // left by a killed process that had our pid
    const std::string self = fFdFolder + "/" + std::to_string(fTemporary.Get());
    // The entry in fFdFolder is a symbolic link to the open file; AT_SYMLINK_FOLLOW links that
    // file and not the entry. The second call links the descriptor directly.
    if (linkat(AT_FDCWD, self.c_str(), fFolder.Get(), name, AT_SYMLINK_FOLLOW) == 0
        || linkat(fTemporary.Get(), "", fFolder.Get(), name, AT_EMPTY_PATH) == 0)
        return B_OK;
    // No /proc mounted, and no privilege to link a descriptor itself: a named copy.
    return CopyToNamedTemporary(failure);
}

status_t OutputFile::CopyToNamedTemporary(int* failure)
{
    const char* name = fTemporaryName.c_str();
    UniqueFd named(openat(fFolder.Get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        fKind.isPrivate ? 0600 : 0666));
    if (!named) {
        *failure = errno;
        fTemporaryName.clear();
        return B_ERROR;
    }
    bool copied = !fSetMode || fchmod(named.Get(), fMode) == 0;
    char buffer[65536];
    // pread takes its own offset, so it doesn't matter that the writer left the descriptor at the
    // end of the data. For 100000 bytes it gets 65536, then 34464, then 0, which ends the copy.
    for (off_t at = 0; copied;) {
        ssize_t got = pread(fTemporary.Get(), buffer, sizeof(buffer), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = write_all(named.Get(), buffer, size_t(got));
        at += got;
    }
    // Commit flushed only the unnamed file; the copy has to reach the disk before the rename as
    // well.
    if (copied)
        copied = fsync(named.Get()) == 0;
    if (!copied)
        *failure = errno;
    // Closes the unnamed original, which then disappears, and leaves the copy for Commit to close
    // and rename. errno was read before this, since closing may change it.
    fTemporary = std::move(named);
    return copied ? B_OK : B_ERROR;
}

status_t OutputFile::Commit(std::string* error)
{
    int failure = 0;
    if (!fTemporary)
        failure = EBADF;
    else if (fsync(fTemporary.Get()) != 0)
        failure = errno;
    // The last test catches a failure that left no error code, so that it still stops the rename.
    if (failure == 0 && fTemporaryName.empty() && NameTemporary(&failure) != B_OK && failure == 0)
        failure = EIO;
    // close can report a write error that came late, so it is checked before the old file is
    // replaced. Release comes first to keep the descriptor from being closed twice.
    if (failure == 0 && close(fTemporary.Release()) != 0)
        failure = errno;
    if (failure == 0
        && renameat(fFolder.Get(), fTemporaryName.c_str(), fFolder.Get(), fName.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        Abandon();
        *error = "cannot write " + fPath + ": " + std::strerror(failure);
        return B_ERROR;
    }
    // After the rename the temporary name is no longer ours to unlink; with it cleared, Abandon
    // just releases the claim.
    fTemporaryName.clear();
    Abandon();

    // The rename itself lasts only once the folder's entry is on disk.
    UniqueFd folder(openat(fFolder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The resolver opened fFolder with O_PATH, which fsync does not accept, hence the second
    // descriptor. A failure here is not reported, as the new file is already in place.
    if (folder)
        fsync(folder.Get());
    return B_OK;
}

status_t OutputFile::Write(const void* data, size_t size, std::string* error)
{
    if (status_t status = Begin(error); status != B_OK)
        return status;
    if (!write_all(Descriptor(), static_cast<const char*>(data), size)) {
        const int failure = errno;
        Abandon();
        *error = "cannot write " + fPath + ": " + std::strerror(failure);
        return B_ERROR;
    }
    return Commit(error);
}

// Does nothing when there is nothing to drop, so it may be called repeatedly. The unlink must
// precede the release: a waiting writer uses the same temporary name, and its new file would be
// removed otherwise.
void OutputFile::Abandon()
{
    fTemporary.Reset();
    if (!fTemporaryName.empty()) {
        unlinkat(fFolder.Get(), fTemporaryName.c_str(), 0);
        fTemporaryName.clear();
    }
    if (!fClaim.empty()) {
        release(fClaim);
        fClaim.clear();
    }
}

void OutputFile::SweepTemporaries() const
{
    sweep_temporaries(fFolder.Get(), [this](const std::string& file) { return file == fName; });
}

void OutputFile::SweepTemporariesOf(bool (*isFile)(const char* name)) const
{
    if (fFolder)
        sweep_temporaries(
            fFolder.Get(), [isFile](const std::string& file) { return isFile(file.c_str()); });
}

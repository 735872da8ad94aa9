// The one way files are written here: settings, snapshots, recorded frames, icons and the
// resource compiler's output.
//
// The rule:
// - Only a regular file is replaced. A folder, FIFO, device or socket in the file's place is
//   refused ("... is not a regular file; it is not replaced"): run as root, a snapshot written to
//   /dev/null would otherwise replace the machine's device with a picture.
// - Nothing is written on a file system of the kernel's (KernelFileSystem): /proc, /sys, /dev.
// - Links and folders as PathResolver allows them: links of the user's or root's only, anywhere
//   on the path; folders of the user's or root's only.
// - The file is replaced atomically: the bytes go to an unnamed temporary in the same folder
//   (O_TMPFILE), which is flushed to disk, given a hidden name (".<file>.tmp.<pid>") and renamed
//   over the file, so a crash or a kill leaves the old file or the new one, never a torn one.
//   Where the temporary cannot be linked by its descriptor (no /proc, and no privilege to link a
//   descriptor itself) it is a named file from the start; a kill then leaves it behind, and a
//   later write of the same file removes it once its process is gone.
// Check() finds out all of that before a run, so that a run does not find it out at its end.
//
// Contract: Begin, write to Descriptor(), Commit; a file that is not committed leaves nothing
// behind when it goes. Two writes of one process to the same file at once take turns at naming
// their temporaries (the name is one per process), so one object must not Begin a file that
// another object of the same thread has begun and not yet committed.
#pragma once

#include "storage/OutputKind.h"
#include "storage/UniqueFd.h"
#include "support/Errors.h"

#include <string>

class OutputFile {
public:
    // `fdFolder` is where an open descriptor has a name (/proc/self/fd), through which the unnamed
    // temporary is linked into the folder; tests name a missing folder to take the fallbacks, or
    // none to go straight to a named temporary.
    OutputFile(std::string path, OutputKind kind, std::string fdFolder = "/proc/self/fd");
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Path() const { return fPath; }

    // Makes the missing folders (when the kind does) and checks that the file could be replaced
    // now. B_BAD_TYPE for something other than a regular file in its place, B_NOT_ALLOWED for a
    // refused link or folder (one on a file system of the kernel's too), B_ERROR when the folder
    // cannot be written; `error` has one line.
    status_t Check(std::string* error);

    // Check, then the temporary beside the file; the bytes go to Descriptor().
    status_t Begin(std::string* error);
    int Descriptor() const { return fTemporary.Get(); }
    // Flushes the temporary to disk and renames it over the file. On failure the old file is
    // untouched and no temporary is left.
    status_t Commit(std::string* error);

    // Begin, the bytes, Commit.
    status_t Write(const void* data, size_t size, std::string* error);

    // After Check: removes from the file's folder the temporaries that killed runs left of every
    // file whose name `isFile` accepts, for a writer of many files into one folder that does not
    // sweep at every write (recorded frames).
    void SweepTemporariesOf(bool (*isFile)(const char* name)) const;

    // The name of the hidden temporary of `name` written by process `pid`.
    static std::string TemporaryName(const std::string& name, pid_t pid);

private:
    status_t Resolve(std::string* error);
    status_t OpenTemporary(std::string* error);
    status_t NameTemporary(int* failure);
    status_t CopyToNamedTemporary(int* failure);
    bool ClaimName();
    void SweepTemporaries() const;
    void Abandon();

    const std::string fPath;
    const OutputKind fKind;
    const std::string fFdFolder;
    // The folder that holds the file, and its name there, as Resolve found them.
    UniqueFd fFolder;
    std::string fName;
    mode_t fMode = 0;
    bool fSetMode = false;
    UniqueFd fTemporary;
    // The temporary's name in the folder, once it has one.
    std::string fTemporaryName;
    // The folder and name this object writes, claimed while its temporary has a name.
    std::string fClaim;
};

// mkdir -p for the folders saverhost writes into: the settings folder, and the folders of the
// snapshot and of the recorded frames. Each missing folder along the path is made with the given
// mode (less the umask); one that exists, or a link to one, is fine.
#pragma once

#include <string>
#include <sys/types.h>

class FolderMaker {
public:
    // How a part of the path that exists but is not a folder is told. The settings name the file
    // in the way; the snapshot and the frames leave it to mkdir below it, or say that the folder
    // itself is not one.
    enum class InTheWay { kNamed, kNotAFolder };

    // Settings folders: private to the user (0700).
    static FolderMaker ForSettings() { return FolderMaker(0700, InTheWay::kNamed); }
    // The folders of snapshots and frames: the usual mode of a new folder (0755 less the umask).
    static FolderMaker ForPictures() { return FolderMaker(0755, InTheWay::kNotAFolder); }

    // False, with one line in *error, when a folder cannot be made.
    bool Make(const std::string& folder, std::string* error) const;
    // Makes the folder that holds the file at `path`, when the path names one.
    bool MakeParent(const std::string& path, std::string* error) const;

private:
    FolderMaker(mode_t mode, InTheWay inTheWay);

    mode_t fMode;
    InTheWay fInTheWay;
};

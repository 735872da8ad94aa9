// Finds the file a path names, for reading or replacing it, under ProtectedLink's rule and the
// folder rule of the programs that write as root:
// - every symbolic link on the way (in any part of the path, not only at its end) must be one
//   that ProtectedLink lets the user follow;
// - a file is written only into a folder of the user's or root's, and a missing folder is made
//   only in one of those: a folder of another user's could be swapped for a link by that user at
//   any moment. "settings folder /x is owned by nobody; refusing to write there as root", as
//   OpenSSH's StrictModes and git's safe.directory refuse.
//
// The path is walked one name at a time from an open folder, the links followed here rather than
// by the kernel, so what was checked is what is used: the folder that holds the file stays open
// (Result::folder) and the writer works relative to it, whatever is renamed meanwhile.
#pragma once

#include "storage/UniqueFd.h"
#include "support/Errors.h"

#include <string>
#include <sys/stat.h>

class PathResolver {
public:
    struct Options {
        // Names the folder in the refusal: "settings" -> "settings folder /x is owned by ...".
        const char* what = "output";
        // The folder must belong to the user or root (a writer); a reader only follows links.
        bool forWriting = true;
        // Missing folders are made with this mode (less the umask); 0: they are not made, and a
        // writer is told that the folder is missing.
        mode_t folderMode = 0;
        // A reader of code to run (an add-on): every folder walked through must be the user's or
        // root's and writable by nobody else, unless sticky (as /tmp: nobody else can rename
        // what is ours in it). The caller judges the last folder and the file, which a sticky
        // folder does not protect from new names.
        bool forLoading = false;
    };

    struct Result {
        // The folder that holds the file, open (O_PATH); not open when a reader found a folder
        // on the way missing.
        UniqueFd folder;
        // The folder as lines name it: the path walked, links followed ("." for none).
        std::string folderPath;
        // The file's name in the folder.
        std::string name;
        bool exists = false;
        // The file's status, when it exists; never a link.
        struct stat status = {};
    };

    // B_OK with `result` filled in, also when the file does not exist. Otherwise `error` has a
    // one-line reason: B_NOT_ALLOWED for a refused link or folder, B_BAD_TYPE for a file where a
    // folder should be, B_NAME_NOT_FOUND for a missing folder a writer may not make, B_BAD_VALUE
    // for an empty path, B_ERROR for what the system refused.
    static status_t Resolve(
        const std::string& path, const Options& options, Result* result, std::string* error);

    // For forLoading: B_OK when the folder with status `st` is the user's or root's and, unless
    // `stickyWillDo` and it is sticky, writable by nobody else; otherwise B_NOT_ALLOWED and a
    // line that names `path` as "<what> <path>" and says what to do.
    static status_t CheckTrusted(const struct stat& st, const std::string& what,
        const std::string& path, bool stickyWillDo, std::string* error);

    // The account's name for messages ("nobody"), or its number when it has none.
    static std::string UserName(uid_t uid);
};

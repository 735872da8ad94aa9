// Follows the symbolic links at the end of a path only where the kernel's protected_symlinks rule
// would: a link owned by the user, or by the owner of the folder it lies in, or in a folder that
// is not both sticky and world-writable. A link that another user planted in /tmp is not followed,
// whatever the system's setting.
#pragma once

#include "support/Errors.h"

#include <string>
#include <sys/stat.h>

class ProtectedLink {
public:
    // Longer chains are refused as the kernel refuses them (ELOOP).
    static constexpr int kMaxLinks = 40;

    struct Target {
        std::string path; // `path` itself when it is no link
        bool exists = false;
        struct stat status = {}; // lstat of `path`, when it exists
    };

    // Follows every link at the end of `path`; the folders on the way are left to the kernel.
    // B_NOT_ALLOWED for a link the rule refuses, B_ERROR for one that cannot be read; `error`
    // receives a one-line reason.
    static status_t Follow(const std::string& path, Target* target, std::string* error);

    // The rule itself: may `user` follow a link with status `link` in a folder with status
    // `folder`?
    static bool MayFollow(const struct stat& link, const struct stat& folder, uid_t user);

    // The folder that holds `path`: "." for a bare name, "/" for a name in the root.
    static std::string FolderOf(const std::string& path);
};

// Which symbolic links are followed on the way to a file that saverhost or its tools read or
// write: only the user's own and root's, and of those only where the kernel's protected_symlinks
// rule would follow them. A link that another user planted is never followed, wherever it lies:
// in /tmp, in that user's own folder (a HOME that `sudo` kept), or in one of ours.
#pragma once

#include <sys/stat.h>

class ProtectedLink {
public:
    // Longer chains are refused as the kernel refuses them (ELOOP).
    static constexpr int kMaxLinks = 40;

    // May `user` follow a link with status `link` in a folder with status `folder`?
    static bool MayFollow(const struct stat& link, const struct stat& folder, uid_t user);
    // The kernel's protected_symlinks rule alone: the link is the follower's or the folder
    // owner's, or the folder is not both sticky and world-writable.
    static bool KernelWouldFollow(const struct stat& link, const struct stat& folder, uid_t user);
};

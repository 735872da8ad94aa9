// Where an add-on may be loaded from. Loading one runs its code as the user, or as root: nothing
// is loaded that another user could have put there or changed. Every folder on the way must be
// the user's or root's and writable by nobody else (a sticky one such as /tmp will do above the
// add-on's folder), and so must the add-on's folder and the file; links are followed only as the
// settings' are (PathResolver).
#pragma once

#include "support/Errors.h"

#include <string>

class AddonTrust {
public:
    // B_OK when add-ons may be loaded from the folder `folder`; `exists` tells whether it is
    // there. Otherwise B_NOT_ALLOWED, or B_ERROR for what the system refused, and a line that
    // names the folder, why and what to do.
    static status_t CheckFolder(const std::string& folder, bool* exists, std::string* error);

    // B_OK when the file `path` may be loaded; `walked` receives its path with every link
    // followed, the one to hand the dynamic loader. B_NAME_NOT_FOUND when it is not there;
    // otherwise as CheckFolder.
    static status_t CheckFile(const std::string& path, std::string* walked, std::string* error);
};

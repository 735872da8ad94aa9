// The package's own files that no user runs or loads by name: the daemon's program and the display
// drivers' modules. Installed, they are beside the platform library (lib/<multiarch>/saverhost);
// in a build tree, beside saverhost.
#pragma once

#include <string>

class PrivateFiles {
public:
    // The path of `name` for saverhost's own folder `programFolder`: the installed place when the
    // file is there (the add-ons' rule: no stray file beside a program in a shared bin folder is
    // taken), else beside the program.
    static std::string Find(const std::string& programFolder, const std::string& name);
};

// Finds the add-on file that a command line names.
#pragma once

#include <string>
#include <vector>

class AddonLocator {
public:
    static constexpr const char* kDefaultAddon = "OrrenKorve.so";

    // The add-on folder of the install saverhost belongs to, found from the program's own place
    // (so any prefix works); in a build folder, where there is none, saverhost's own folder. None
    // when the program's place is unknown.
    static std::vector<std::string> DefaultFolders();

    // An empty `given` means the default add-on; a name with a slash is a path, used as it is; a
    // bare name is looked up in `folders`, as given and with ".so" added. On failure `error`
    // receives a one-line reason that names what was looked for, and the result is empty.
    static std::string Resolve(
        const std::string& given, const std::vector<std::string>& folders, std::string* error);

    // The folder of the running program (from /proc/self/exe); empty when unknown.
    static std::string ProgramFolder();
};

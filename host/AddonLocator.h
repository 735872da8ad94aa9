// Finds the add-on file that a command line names, in the folders saverhost searches.
#pragma once

#include <string>
#include <vector>

// A folder that add-ons are looked for in.
struct AddonFolder {
    AddonFolder() = default;
    AddonFolder(std::string folder, std::string why = {})
        : path(std::move(folder))
        , refusal(std::move(why))
    { }
    std::string path;
    // Why nothing is loaded from it (AddonTrust's line); empty when it is searched.
    std::string refusal;
};

class AddonLocator {
public:
    static constexpr const char* kDefaultAddon = "OrrenKorve.so";
    // Folders searched before all others, colon-separated, each absolute.
    static constexpr const char* kPathVariable = "SAVERHOST_ADDON_PATH";

    // The folders searched, in order: those of SAVERHOST_ADDON_PATH, the user's own
    // ($HOME/.local/lib/saverhost/add-ons), the install's (DefaultFolders) and, for a program not
    // installed under /usr/local, /usr/local's. Each folder appears once; a relative entry of
    // SAVERHOST_ADDON_PATH, and a folder that AddonTrust refuses, come with their refusal.
    static std::vector<AddonFolder> SearchFolders();
    // The same from the variable's value and HOME (either may be null) and the program's folder.
    static std::vector<AddonFolder> SearchFolders(
        const char* addonPath, const char* home, const std::string& programFolder);

    // The add-on folder of the install saverhost belongs to, found from the program's own place
    // (so any prefix works); in a build folder, where there is none, saverhost's own folder. None
    // when the program's place is unknown.
    static std::vector<std::string> DefaultFolders();
    static std::vector<std::string> DefaultFolders(const std::string& programFolder);

    // An empty `given` means the default add-on; a name with a slash is a path, used as it is; a
    // bare name is looked up in the folders of `folders` that are not refused, as given and with
    // ".so" added: the first found wins. On failure `error` receives a one-line reason that names
    // what was looked for, and the result is empty. `notes` receives the refusals that may
    // explain the choice: of each refused folder before the one found that has a file of the
    // name, or of every refused folder when none was found.
    static std::string Resolve(const std::string& given, const std::vector<AddonFolder>& folders,
        std::string* error, std::vector<std::string>* notes = nullptr);

    // The folder of the running program (from /proc/self/exe); empty when unknown.
    static std::string ProgramFolder();
};

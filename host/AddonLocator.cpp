#include "AddonLocator.h"

#include "AddonTrust.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size()
        && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_under(const std::string& path, const std::string& folder)
{
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// The file names that `given` may be: as given and with ".so" added.
std::vector<std::string> file_names(const std::string& given)
{
    std::string name = given.empty() ? AddonLocator::kDefaultAddon : given;
    std::vector<std::string> names { name };
    if (!ends_with(name, ".so"))
        names.push_back(name + ".so");
    return names;
}

// The first file of `given` in the folders.
std::string find_in(
    const std::string& given, const std::vector<std::string>& folders, std::string* error)
{
    const std::vector<std::string> names = file_names(given);
    const std::string& name = names.front();
    std::string searched;
    for (const std::string& folder : folders) {
        for (const std::string& candidate : names) {
            std::string path = (std::filesystem::path(folder) / candidate).string();
            if (is_file(path))
                return path;
        }
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    if (error)
        *error
            = "add-on '" + name + "' not found in " + (searched.empty() ? "no folder" : searched);
    return std::string();
}

} // namespace

std::string AddonLocator::ProgramFolder()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string();
}

std::vector<std::string> AddonLocator::DefaultFolders()
{
    return DefaultFolders(ProgramFolder());
}

std::vector<std::string> AddonLocator::DefaultFolders(const std::string& own)
{
    // Only folders found from the running program: an install under any prefix, or one staged
    // elsewhere and moved, finds its own add-ons and never those of another install.
    if (own.empty())
        return {};
    // Installed, <prefix>/bin/saverhost has <prefix>/lib/<multiarch>/saverhost/add-ons, and its
    // own folder holds other programs; in a build folder the add-ons are beside it.
    char resolved[PATH_MAX];
    std::string installed = own + "/" + SAVERHOST_ADDON_DIR_FROM_PROGRAM;
    if (realpath(installed.c_str(), resolved) != nullptr)
        return { resolved };
    return { own };
}

std::vector<AddonFolder> AddonLocator::SearchFolders()
{
    return SearchFolders(std::getenv(kPathVariable), std::getenv("HOME"), ProgramFolder());
}

std::vector<AddonFolder> AddonLocator::SearchFolders(
    const char* addonPath, const char* home, const std::string& programFolder)
{
    std::vector<AddonFolder> folders;
    auto add = [&folders](const std::string& path) {
        std::string normal = std::filesystem::path(path).lexically_normal().string();
        if (normal.size() > 1 && normal.back() == '/')
            normal.pop_back();
        const bool seen = std::any_of(folders.begin(), folders.end(),
            [&normal](const AddonFolder& folder) { return folder.path == normal; });
        if (!seen)
            folders.emplace_back(normal);
    };

    // An empty entry, which in PATH means the current folder, means nothing here.
    std::string entries = addonPath ? addonPath : "";
    for (size_t start = 0; start <= entries.size();) {
        size_t end = std::min(entries.find(':', start), entries.size());
        std::string entry = entries.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        if (entry[0] != '/') {
            // Whatever folder saverhost is started in must never become a search folder.
            folders.emplace_back(entry,
                std::string(kPathVariable) + " entry '" + entry
                    + "' is not an absolute folder; refusing to search it (name it from /)");
            continue;
        }
        add(entry);
    }
    if (home != nullptr && home[0] == '/')
        add(std::string(home) + "/.local/lib/saverhost/add-ons");
    for (const std::string& folder : DefaultFolders(programFolder))
        add(folder);
    if (!programFolder.empty() && !is_under(programFolder, "/usr/local"))
        add(SAVERHOST_LOCAL_ADDON_DIR);

    for (AddonFolder& folder : folders) {
        if (!folder.refusal.empty())
            continue;
        bool exists = false;
        std::string why;
        if (AddonTrust::CheckFolder(folder.path, &exists, &why) != B_OK)
            folder.refusal = why;
    }
    return folders;
}

std::string AddonLocator::Resolve(const std::string& given, const std::vector<AddonFolder>& folders,
    std::string* error, std::vector<std::string>* notes)
{
    if (given.find('/') != std::string::npos)
        return given;
    std::vector<std::string> searched;
    for (const AddonFolder& folder : folders) {
        if (folder.refusal.empty())
            searched.push_back(folder.path);
    }
    std::string path = find_in(given, searched, error);
    if (notes == nullptr)
        return path;
    for (const AddonFolder& folder : folders) {
        if (!path.empty() && folder.refusal.empty() && is_under(path, folder.path))
            break;
        // Looked at, not opened: lstat, since the folder is not to be trusted.
        auto holds = [&folder](const std::string& file) {
            struct stat st;
            return lstat((std::filesystem::path(folder.path) / file).c_str(), &st) == 0;
        };
        const std::vector<std::string> names = file_names(given);
        if (!folder.refusal.empty()
            && (path.empty() || std::any_of(names.begin(), names.end(), holds)))
            notes->push_back(folder.refusal);
    }
    return path;
}

#include "AddonLocator.h"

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
    // Only folders found from the running program: an install under any prefix, or one staged
    // elsewhere and moved, finds its own add-ons and never those of another install.
    std::string own = ProgramFolder();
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

std::string AddonLocator::Resolve(
    const std::string& given, const std::vector<std::string>& folders, std::string* error)
{
    if (given.find('/') != std::string::npos)
        return given;

    std::string name = given.empty() ? kDefaultAddon : given;
    std::vector<std::string> names { name };
    if (!ends_with(name, ".so"))
        names.push_back(name + ".so");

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

#include "ListCommand.h"

#include "AddonLocator.h"
#include "info/AddonSummary.h"
#include "info/ResourceFormatter.h"
#include "support/Printable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

struct Row {
    std::string name;
    std::string path;
    std::string version;
    std::string text; // the description, quoted, or why the file cannot be read
};

// The length test comes first so that the subtraction cannot wrap; it also turns away a file named
// just ".so". "Korve.so" passes, "libKorve.so" does not.
bool is_addon_name(const std::string& name)
{
    return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0
        && name.compare(0, 3, "lib") != 0;
}

std::string padded(const std::string& text, size_t width)
{
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The add-on files of `folder`, sorted by name; 0, or the errno of opening the folder.
int addon_files(const std::string& folder, std::vector<std::string>* names)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return errno;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat st;
        std::string path = (std::filesystem::path(folder) / name).string();
        // stat follows links, so a link to a regular file is listed and a dangling one is passed
        // over. Testing the name first spares other entries the stat.
        if (is_addon_name(name) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names->push_back(name);
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return 0;
}

} // namespace

std::vector<std::string> addon_paths(const std::vector<std::string>& folders)
{
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        if (addon_files(folder, &names) != 0)
            continue;
        for (const std::string& name : names)
            paths.push_back((std::filesystem::path(folder) / name).string());
    }
    return paths;
}

std::string list_addons(const std::vector<std::string>& folders, const std::string& defaultPath)
{
    std::string out;
    bool any = false;
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        if (int code = addon_files(folder, &names); code != 0) {
            // A folder of the search path that is not there is no news.
            if (code != ENOENT)
                out += printable(folder) + ": cannot be read: " + std::strerror(code) + "\n";
            continue;
        }
        std::string error;
        std::vector<Row> rows;
        // The widths start at the lengths of NAME and VERSION, so the headings fit over shorter
        // entries. With a longest name of ten characters, nameWidth ends at 10 and NAME gets six
        // spaces.
        size_t nameWidth = 4, versionWidth = 7;
        for (const std::string& file : names) {
            Row row { printable(file.substr(0, file.size() - 3)),
                (std::filesystem::path(folder) / file).string(), "-", "" };
            AddonSummary summary;
            if (AddonSummary::Read(row.path, &summary, &error) != B_OK) {
                // The reason may quote the file: a resource's name, say.
                row.text = "cannot be read: " + printable(error);
            } else {
                if (!summary.version.empty())
                    row.version = summary.version;
                row.text = ResourceFormatter::Quote(summary.description);
            }
            nameWidth = std::max(nameWidth, row.name.size());
            versionWidth = std::max(versionWidth, row.version.size());
            rows.push_back(std::move(row));
        }
        if (rows.empty())
            continue;
        out += printable(folder) + ":\n";
        // These four spaces match the two spaces, mark and space that open each row.
        out += "    " + padded("NAME", nameWidth) + "  " + padded("VERSION", versionWidth)
            + "  DESCRIPTION\n";
        for (const Row& row : rows) {
            // The paths are compared as text, so the mark needs a default spelled exactly as the
            // folder joined with the file name.
            out += std::string("  ") + (row.path == defaultPath ? '*' : ' ') + ' '
                + padded(row.name, nameWidth) + "  " + padded(row.version, versionWidth) + "  "
                + row.text + "\n";
        }
        any = true;
    }
    if (!any)
        out += "no add-ons found\n";
    else if (!defaultPath.empty())
        out += "* the default add-on, which `saverhost save` runs when none is named\n";
    return out;
}

int run_list(const std::vector<std::string>& folders)
{
    std::string defaultPath = AddonLocator::Resolve(std::string(), folders, nullptr);
    std::fputs(list_addons(folders, defaultPath).c_str(), stdout);
    return 0;
}

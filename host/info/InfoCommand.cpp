#include "info/InfoCommand.h"

#include "info/IconImage.h"
#include "info/InfoReport.h"
#include "info/ResourceFile.h"
#include "info/ResourceFormatter.h"
#include "interface/PngWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace {

int fail(const std::string& path, const std::string& reason)
{
    std::fputs(InfoReport::ErrorLine(path, reason).c_str(), stderr);
    return 1;
}

// "BEOS:L:STD_ICON" -> "STD_ICON-large", "BEOS:M:STD_ICON" -> "STD_ICON-mini"; without ".png".
std::string icon_file_name(const ResourceEntry& entry)
{
    std::string base = entry.name.substr(entry.name.rfind(':') + 1);
    // Names come from the file: keep only what is safe in a file name.
    for (char& c : base) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == '.';
        if (!safe)
            c = '_';
    }
    if (base.empty() || base[0] == '.')
        base = "icon" + base;
    int32 side = 0;
    IconImage::IsIconType(entry.type, &side);
    return base + (side == 32 ? "-large" : "-mini");
}

} // namespace

int run_info(const InfoOptions& options)
{
    if (options.addonPath.empty()) {
        std::fprintf(stderr, "saverhost info: no add-on given\n");
        return 1;
    }

    // Everything is decoded before anything is printed, so a bad file gives one line on stderr
    // and nothing half-printed on stdout.
    std::vector<ResourceEntry> entries;
    std::string error;
    if (ResourceFile::ReadFile(options.addonPath.c_str(), &entries, &error) != B_OK)
        return fail(options.addonPath, error);
    std::string table;
    if (InfoReport::Table(options.addonPath, entries, &table, &error) != B_OK)
        return fail(options.addonPath, error);
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);

    if (options.iconsDir.empty())
        return 0;
    std::error_code code;
    std::filesystem::create_directories(options.iconsDir, code);
    if (code)
        return fail(options.iconsDir, code.message());
    int written = 0;
    std::set<std::string> usedNames;
    for (const ResourceEntry& entry : entries) {
        if (!IconImage::IsIconType(entry.type))
            continue;
        IconImage icon;
        if (icon.SetTo(entry, &error) != B_OK)
            return fail(options.addonPath, error);
        // Two icons that would share a name (same name, other ids) keep apart by id.
        std::string name = icon_file_name(entry);
        if (!usedNames.insert(name).second)
            name += "-" + std::to_string(entry.id);
        std::string path = (std::filesystem::path(options.iconsDir) / (name + ".png")).string();
        std::vector<rgb_color> pixels = icon.ToRgb();
        if (write_png(path.c_str(), pixels.data(), icon.Width(), icon.Height(), &error) != B_OK)
            return fail(path, error);
        std::printf("wrote %s (%dx%d)\n", ResourceFormatter::Printable(path).c_str(),
            int(icon.Width()), int(icon.Height()));
        written++;
    }
    if (written == 0)
        return fail(options.addonPath, "no icons to write");
    return 0;
}

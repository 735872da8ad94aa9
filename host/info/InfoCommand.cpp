#include "info/InfoCommand.h"

#include "info/IconImage.h"
#include "info/InfoReport.h"
#include "info/ResourceFile.h"
#include "info/ResourceFormatter.h"
#include "interface/PngWriter.h"
#include "storage/OutputFile.h"
#include "support/Printable.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

namespace {

constexpr OutputKind kIcon { "icon" };

int fail(const std::string& path, const std::string& reason)
{
    InfoReport::kSay(path + ": " + reason);
    return 1;
}

// A reason that names its file already.
int fail(const std::string& reason)
{
    InfoReport::kSay(reason);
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
    if (options.addonPath.empty())
        return fail("no add-on given");

    // Everything is decoded, and every icon's file checked, before anything is printed or
    // written, so a bad file or a bad place for the icons gives one line on stderr and nothing
    // half-printed on stdout.
    std::vector<ResourceEntry> entries;
    std::string error;
    if (ResourceFile::ReadFile(options.addonPath.c_str(), &entries, &error) != B_OK)
        return fail(options.addonPath, error);
    std::string table;
    if (InfoReport::Table(options.addonPath, entries, &table, &error) != B_OK)
        return fail(options.addonPath, error);

    struct Icon {
        std::string path;
        IconImage image;
    };
    std::vector<Icon> icons;
    if (!options.iconsDir.empty()) {
        std::set<std::string> usedNames;
        for (const ResourceEntry& entry : entries) {
            if (!IconImage::IsIconType(entry.type))
                continue;
            Icon icon;
            if (icon.image.SetTo(entry, &error) != B_OK)
                return fail(options.addonPath, error);
            // Two icons that would share a name (same name, other ids) keep apart by id.
            std::string name = icon_file_name(entry);
            if (!usedNames.insert(name).second)
                name += "-" + std::to_string(entry.id);
            icon.path = (std::filesystem::path(options.iconsDir) / (name + ".png")).string();
            if (OutputFile(icon.path, kIcon).Check(&error) != B_OK)
                return fail(error);
            icons.push_back(std::move(icon));
        }
        if (icons.empty())
            return fail(options.addonPath, "no icons to write");
    }

    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    for (const Icon& icon : icons) {
        std::vector<rgb_color> pixels = icon.image.ToRgb();
        if (write_png(icon.path.c_str(), pixels.data(), icon.image.Width(), icon.image.Height(),
                &error, kIcon)
            != B_OK)
            return fail(error);
        std::printf("wrote %s (%dx%d)\n", printable(icon.path).c_str(), int(icon.image.Width()),
            int(icon.image.Height()));
    }
    return 0;
}

#include "info/InfoCommand.h"

#include "info/IconImage.h"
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

struct Line {
    const ResourceEntry* entry;
    std::string value;
};

int fail(const InfoOptions& options, const std::string& reason)
{
    std::fprintf(stderr, "saverhost info: %s: %s\n", options.addonPath.c_str(), reason.c_str());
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
        return fail(options, error);
    std::vector<Line> lines;
    size_t nameWidth = 4;
    for (const ResourceEntry& entry : entries) {
        Line line { &entry, {} };
        if (ResourceFormatter::Describe(entry, &line.value, &error) != B_OK)
            return fail(options, error);
        lines.push_back(std::move(line));
        nameWidth = std::max(nameWidth, entry.name.size());
    }

    std::printf("%s: %zu resource%s\n", options.addonPath.c_str(), entries.size(),
        entries.size() == 1 ? "" : "s");
    std::printf(
        "  %-*s  %-6s  %6s  %6s  %s\n", int(nameWidth), "NAME", "TYPE", "ID", "SIZE", "VALUE");
    for (const Line& line : lines) {
        const ResourceEntry& entry = *line.entry;
        std::printf("  %-*s  %-6s  %6d  %6zu  %s\n", int(nameWidth), entry.name.c_str(),
            type_code_string(entry.type).c_str(), int(entry.id), entry.data.size(),
            line.value.c_str());
    }
    std::fflush(stdout);

    if (options.iconsDir.empty())
        return 0;
    std::error_code code;
    std::filesystem::create_directories(options.iconsDir, code);
    if (code) {
        std::fprintf(
            stderr, "saverhost info: %s: %s\n", options.iconsDir.c_str(), code.message().c_str());
        return 1;
    }
    int written = 0;
    std::set<std::string> usedNames;
    for (const ResourceEntry& entry : entries) {
        if (!IconImage::IsIconType(entry.type))
            continue;
        IconImage icon;
        if (icon.SetTo(entry, &error) != B_OK)
            return fail(options, error);
        // Two icons that would share a name (same name, other ids) keep apart by id.
        std::string name = icon_file_name(entry);
        if (!usedNames.insert(name).second)
            name += "-" + std::to_string(entry.id);
        std::string path = (std::filesystem::path(options.iconsDir) / (name + ".png")).string();
        std::vector<rgb_color> pixels = icon.ToRgb();
        if (write_png(path.c_str(), pixels.data(), icon.Width(), icon.Height(), &error) != B_OK) {
            std::fprintf(stderr, "saverhost info: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("wrote %s (%dx%d)\n", path.c_str(), int(icon.Width()), int(icon.Height()));
        written++;
    }
    if (written == 0) {
        std::fprintf(stderr, "saverhost info: %s: no icons to write\n", options.addonPath.c_str());
        return 1;
    }
    return 0;
}

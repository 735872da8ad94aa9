/*
 * Lays out the resource table in two passes: the first decodes each value and finds the widest
 * name, the second pads the rows to that width. A value that fails to decode ends the first pass,
 * before any row is composed.
 */
#include "info/InfoReport.h"

#include "info/ResourceFormatter.h"
#include "support/Printable.h"

#include <algorithm>
#include <cstdio>

namespace {

// Text wider than the column is returned whole, so it pushes the rest of its row to the right
// instead of losing characters.
std::string padded(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string right_aligned(const std::string& text, size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

status_t InfoReport::Table(const std::string& path, const std::vector<ResourceEntry>& entries,
    std::string* text, std::string* error)
{
    struct Line {
        std::string name;
        std::string type;
        const ResourceEntry* entry;
        std::string value;
    };
    std::vector<Line> lines;
    // The length of the heading NAME, the least the column can be.
    size_t nameWidth = 4;
    for (const ResourceEntry& entry : entries) {
        // The name is escaped before it is measured, since an escape can take more columns than
        // the byte it replaces.
        Line line { printable(entry.name), type_code_string(entry.type), &entry, {} };
        if (ResourceFormatter::Describe(entry, &line.value, error) != B_OK) {
            text->clear();
            return B_BAD_DATA;
        }
        nameWidth = std::max(nameWidth, line.name.size());
        lines.push_back(std::move(line));
    }

    *text = printable(path) + ": " + std::to_string(entries.size())
        + (entries.size() == 1 ? " resource\n" : " resources\n");
    *text += "  " + padded("NAME", nameWidth) + "  " + padded("TYPE", 6) + "  "
        + right_aligned("ID", 6) + "  " + right_aligned("SIZE", 6) + "  VALUE\n";
    for (const Line& line : lines) {
        *text += "  " + padded(line.name, nameWidth) + "  " + padded(printable(line.type), 6) + "  "
            + right_aligned(std::to_string(line.entry->id), 6) + "  "
            + right_aligned(std::to_string(line.entry->data.size()), 6) + "  " + line.value
            + "\n"; // escaped already by Describe
    }
    return B_OK;
}

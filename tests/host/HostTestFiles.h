// Files for saverhost's tests: the shared temporary folder and file helpers, PNG decoding and the
// settings message.
#pragma once

#include "TempFolder.h"
#include "TestFiles.h"
#include "app/BMessage.h"
#include "interface/GraphicsDefs.h"

#include <string>
#include <sys/types.h>
#include <vector>

struct PngImage {
    bool ok = false;
    int bitDepth = 0;
    int colorType = 0; // 2 for RGB
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3

    rgb_color At(int x, int y) const
    {
        const uint8_t* p = &rgb[size_t(y * width + x) * 3];
        return make_color(p[0], p[1], p[2]);
    }
};
PngImage read_png(const std::string& path);

// The file unflattened with the bounded reader; false when it is not a valid message.
bool read_settings(const std::string& path, BMessage* message);

// Files that are not regular files, made in `folder` as settings paths: a FIFO, a folder and, where
// the process may make device nodes, a copy of /dev/null.
struct SpecialFile {
    const char* what;
    std::string path;
    mode_t type;
};
std::vector<SpecialFile> make_special_files(const TempFolder& folder);
// One of them at `path`: S_IFIFO, S_IFDIR or S_IFCHR (a copy of /dev/null); false when it cannot
// be made (a device node without the privilege).
bool make_special_file(mode_t type, const std::string& path);

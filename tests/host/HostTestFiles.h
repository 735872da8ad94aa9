// Files for saverhost's tests: a temporary folder, whole-file reads and writes, PNG decoding and
// the settings message.
#pragma once

#include "app/BMessage.h"
#include "interface/GraphicsDefs.h"

#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return fPath; }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

bool file_exists(const std::string& path);
// Waits until `path` exists (another process makes it); false after `seconds`.
bool wait_for_file(const std::string& path, double seconds = 20);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::vector<std::string> list_folder(const std::string& path);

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

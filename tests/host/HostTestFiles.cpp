#include "HostTestFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>
#include <thread>

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/saverhost-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
        fPath = buffer.data();
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!fPath.empty())
        std::filesystem::remove_all(fPath, ignored);
}

bool file_exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

bool wait_for_file(const std::string& path, double seconds)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!file_exists(path)) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> list_folder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

PngImage read_png(const std::string& path)
{
    PngImage image;
    std::string bytes = read_file(path);
    // The header chunk's depth and colour type, as written (the decoder below converts).
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0
        || bytes.compare(12, 4, "IHDR") != 0)
        return image;
    image.bitDepth = uint8_t(bytes[24]);
    image.colorType = uint8_t(bytes[25]);

    png_image decoder {};
    decoder.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoder, bytes.data(), bytes.size()))
        return image;
    decoder.format = PNG_FORMAT_RGB;
    image.width = int(decoder.width);
    image.height = int(decoder.height);
    image.rgb.resize(PNG_IMAGE_SIZE(decoder));
    if (!png_image_finish_read(&decoder, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&decoder);
        return image;
    }
    image.ok = true;
    return image;
}

bool read_settings(const std::string& path, BMessage* message)
{
    std::string bytes = read_file(path);
    return !bytes.empty() && message->Unflatten(bytes.data(), bytes.size()) == B_OK;
}

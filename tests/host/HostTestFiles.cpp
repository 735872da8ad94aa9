#include "HostTestFiles.h"

#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

std::vector<SpecialFile> make_special_files(const TempFolder& folder)
{
    std::vector<SpecialFile> files;
    if (mkfifo((folder / "fifo.settings").c_str(), 0600) == 0)
        files.push_back({ "FIFO", folder / "fifo.settings", S_IFIFO });
    if (mkdir((folder / "folder.settings").c_str(), 0700) == 0)
        files.push_back({ "folder", folder / "folder.settings", S_IFDIR });
    if (mknod((folder / "null.settings").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        files.push_back({ "a copy of /dev/null", folder / "null.settings", S_IFCHR });
    return files;
}

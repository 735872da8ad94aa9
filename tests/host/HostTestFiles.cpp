/*
 * Reads a PNG picture or a flattened settings message back from disk, and makes paths that are not
 * regular files; failure shows in what each function returns.
 */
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
    // The signature takes 8 bytes, the chunk's length and type 8, width and height 8, so the depth
    // is at 24 and the colour type at 25.
    image.bitDepth = uint8_t(bytes[24]);
    image.colorType = uint8_t(bytes[25]);

    png_image decoder {};
    decoder.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoder, bytes.data(), bytes.size()))
        return image;
    // Must be set before PNG_IMAGE_SIZE and the final read, which both depend on it: 3 bytes a
    // pixel, as At() indexes them.
    decoder.format = PNG_FORMAT_RGB;
    image.width = int(decoder.width);
    image.height = int(decoder.height);
    image.rgb.resize(PNG_IMAGE_SIZE(decoder));
    if (!png_image_finish_read(&decoder, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&decoder);
        return image;
    }
    // Set last: after a failed decode the sizes are already filled in, so only ok tells whether
    // rgb holds a picture.
    image.ok = true;
    return image;
}

bool read_settings(const std::string& path, BMessage* message)
{
    std::string bytes = read_file(path);
    return !bytes.empty() && message->Unflatten(bytes.data(), bytes.size()) == B_OK;
}

bool make_special_file(mode_t type, const std::string& path)
{
    switch (type) {
    case S_IFIFO:
        return mkfifo(path.c_str(), 0600) == 0;
    case S_IFDIR:
        return mkdir(path.c_str(), 0700) == 0;
    case S_IFCHR:
        return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    default:
        return false;
    }
}

std::vector<SpecialFile> make_special_files(const TempFolder& folder)
{
    const SpecialFile all[] = {
        { "FIFO", folder / "fifo.settings", S_IFIFO },
        { "folder", folder / "folder.settings", S_IFDIR },
        { "a copy of /dev/null", folder / "null.settings", S_IFCHR },
    };
    std::vector<SpecialFile> files;
    for (const SpecialFile& file : all) {
        // A kind that cannot be made is left out, so the result may be shorter than the table.
        if (make_special_file(file.type, file.path))
            files.push_back(file);
    }
    return files;
}

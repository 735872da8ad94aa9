#include "interface/PngWriter.h"

#include "interface/PngFailure.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace {

// Everything that libpng may jump out of lives here, with no object that needs destroying.
bool encode(FILE* file, const rgb_color* pixels, int32 width, int32 height, png_bytep row,
    PngFailure* failure)
{
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, failure, PngFailure::OnError, PngFailure::OnWarning);
    if (!png) {
        std::snprintf(failure->message, sizeof(failure->message), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure->message, sizeof(failure->message), "out of memory");
        return false;
    }
    if (setjmp(failure->jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32 y = 0; y < height; y++) {
        const rgb_color* source = pixels + size_t(y) * width;
        for (int32 x = 0; x < width; x++) {
            row[3 * x] = source[x].red;
            row[3 * x + 1] = source[x].green;
            row[3 * x + 2] = source[x].blue;
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void set_error(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

status_t write_png(
    const char* path, const rgb_color* pixels, int32 width, int32 height, std::string* error)
{
    if (!path || !*path) {
        set_error(error, "no file name for the PNG");
        return B_BAD_VALUE;
    }
    if (width <= 0 || height <= 0 || !pixels) {
        set_error(error, std::string(path) + ": nothing to write (empty picture)");
        return B_BAD_VALUE;
    }

    // Made with the mode of any new file, 0666 less the umask (mkstemp would force
    // 0600), under a name no other writer uses, and never through a link.
    static std::atomic<unsigned> serial { 0 };
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temporary = std::string(path) + ".tmp." + std::to_string(getpid()) + "."
            + std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        set_error(
            error, std::string(path) + ": cannot create a file beside it: " + std::strerror(errno));
        return B_ERROR;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        set_error(error, std::string(path) + ": " + std::strerror(errno));
        close(fd);
        unlink(temporary.c_str());
        return B_ERROR;
    }

    std::vector<png_byte> row(size_t(width) * 3);
    PngFailure failure {};
    bool ok = encode(file, pixels, width, height, row.data(), &failure);
    std::string reason = failure.message;
    if (ok && std::fflush(file) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok && std::rename(temporary.c_str(), path) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        unlink(temporary.c_str());
        set_error(error, std::string(path) + ": cannot write the PNG: " + reason);
        return B_ERROR;
    }
    return B_OK;
}

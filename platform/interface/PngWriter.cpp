/*
 * Encodes a picture with libpng straight to a file descriptor. write_png() checks its input, opens
 * the output and owns the buffers, encode() drives libpng row by row, and the output is committed
 * only after encode() succeeds. Errors inside libpng, failed writes included, jump back into
 * encode(), which returns false with the message in PngFailure.
 */
#include "interface/PngWriter.h"

#include "interface/PngFailure.h"
#include "storage/OutputFile.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace {

// write() may take only part of the data, so this loops until all is written and retries after a
// signal. A result of 0 is reported as EIO, or the loop might never end. png_error() does not
// return.
void write_row_bytes(png_structp png, png_bytep data, png_size_t length)
{
    const int fd = *static_cast<const int*>(png_get_io_ptr(png));
    while (length > 0) {
        ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            png_error(png, std::strerror(written < 0 ? errno : EIO));
        data += written;
        length -= size_t(written);
    }
}

// Rows go to the descriptor unbuffered, so there is nothing to flush. A null callback would make
// libpng use its default, which takes the io pointer for a FILE*.
void flush_nothing(png_structp) { }

// Everything that libpng may jump out of lives here, with no object that needs destroying.
bool encode(
    int* fd, const rgb_color* pixels, int32 width, int32 height, png_bytep row, PngFailure* failure)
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
    // `png` and `info` are set before this and unchanged until a jump, so both still hold their
    // values here when libpng fails.
    if (setjmp(failure->jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, fd, write_row_bytes, flush_nothing);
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

status_t write_png(const char* path, const rgb_color* pixels, int32 width, int32 height,
    std::string* error, const OutputKind& kind)
{
    if (!path || !*path) {
        set_error(error, "no file name for the PNG");
        return B_BAD_VALUE;
    }
    if (width <= 0 || height <= 0 || !pixels) {
        set_error(error, std::string(path) + ": nothing to write (empty picture)");
        return B_BAD_VALUE;
    }

    OutputFile file(path, kind);
    std::string reason;
    if (status_t status = file.Begin(&reason); status != B_OK) {
        set_error(error, reason);
        return status;
    }
    // Allocated out here because a longjmp out of encode() would skip the vector's destructor.
    // Three bytes a pixel: pixel 1 uses bytes 3 to 5.
    std::vector<png_byte> row(size_t(width) * 3);
    PngFailure failure {};
    int fd = file.Descriptor();
    if (!encode(&fd, pixels, width, height, row.data(), &failure)) {
        set_error(error, "cannot write " + std::string(path) + ": " + failure.message);
        return B_ERROR;
    }
    if (status_t status = file.Commit(&reason); status != B_OK) {
        set_error(error, reason);
        return status;
    }
    return B_OK;
}

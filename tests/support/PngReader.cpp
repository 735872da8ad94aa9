#include "PngReader.h"

#include "interface/PngFailure.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <utility>

namespace {

// Everything that libpng may jump out of lives here, with no local object that needs destroying.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = -1;
};

bool decode(FILE* file, std::vector<rgb_color>* pixels, Header* header, PngFailure* failure)
{
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, failure, PngFailure::OnError, PngFailure::OnWarning);
    if (!png) {
        std::snprintf(failure->message, sizeof(failure->message), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure->message, sizeof(failure->message), "out of memory");
        return false;
    }
    if (setjmp(failure->jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    if (header->width > 1u << 15 || header->height > 1u << 15)
        png_error(png, "picture too large");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != header->width * 4)
        png_error(png, "unexpected row layout");
    pixels->resize(size_t(header->width) * header->height);
    for (int pass = 0; pass < passes; pass++) {
        for (png_uint_32 y = 0; y < header->height; y++)
            png_read_row(png,
                reinterpret_cast<png_bytep>(pixels->data() + size_t(y) * header->width), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

status_t read_png(const char* path, std::vector<rgb_color>* pixels, int32* width, int32* height,
    std::string* error)
{
    if (!path || !pixels || !width || !height) {
        if (error)
            *error = "read_png: missing argument";
        return B_BAD_VALUE;
    }
    Image image;
    const status_t status = read_png(path, &image, error);
    *pixels = std::move(image.pixels);
    *width = image.width;
    *height = image.height;
    return status;
}

status_t read_png(const char* path, Image* image, std::string* error)
{
    *image = Image {};
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        if (error)
            *error = std::string(path) + ": " + std::strerror(errno);
        return B_ERROR;
    }
    PngFailure failure {};
    Header header;
    const bool ok = decode(file, &image->pixels, &header, &failure);
    std::fclose(file);
    if (!ok) {
        image->pixels.clear();
        if (error)
            *error = std::string(path) + ": not a readable PNG: " + failure.message;
        return B_BAD_DATA;
    }
    image->width = int32(header.width);
    image->height = int32(header.height);
    image->bitDepth = header.bitDepth;
    image->colorType = header.colorType;
    return B_OK;
}

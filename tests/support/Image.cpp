#include "Image.h"

#include "PngReader.h"

Image Image::Read(const std::string& path, std::string* error)
{
    Image image;
    read_png(path.c_str(), &image, error);
    return image;
}

// The pixels of a framebuffer. Stores of 1 MiB or more start on a 2 MiB boundary, rounded up to
// whole 2 MiB, and are offered to the kernel as transparent huge pages: a sweep that paints column
// by column touches every row, and so on small pages a page (and a TLB entry) of its own for each
// pixel of a column; and the first fill takes a fault a huge page instead of one every 4 KiB (a
// default 800x600 window is just under 2 MiB).
//
// Copies are deep. Allocation failure throws std::bad_alloc, as a vector's would.
#pragma once

#include "interface/GraphicsDefs.h"

#include <cstddef>
#include <vector>

class PixelStore {
public:
    PixelStore() = default;
    PixelStore(size_t count, rgb_color fill);
    PixelStore(const PixelStore& other);
    PixelStore& operator=(const PixelStore& other);
    PixelStore(PixelStore&& other) noexcept;
    PixelStore& operator=(PixelStore&& other) noexcept;
    ~PixelStore();

    rgb_color* data() { return fData; }
    const rgb_color* data() const { return fData; }
    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    rgb_color& operator[](size_t i) { return fData[i]; }
    const rgb_color& operator[](size_t i) const { return fData[i]; }
    const rgb_color* begin() const { return fData; }
    const rgb_color* end() const { return fData + fSize; }

    bool operator==(const PixelStore& other) const;
    // A plain copy, for code that keeps pixels of its own.
    operator std::vector<rgb_color>() const { return std::vector<rgb_color>(begin(), end()); }

    void swap(PixelStore& other) noexcept;

private:
    // Uninitialised room for `count` pixels.
    static rgb_color* Allocate(size_t count);

    rgb_color* fData = nullptr;
    size_t fSize = 0;
};

#include "interface/PixelStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kLeastHuge = kHugePage / 2;

} // namespace

rgb_color* PixelStore::Allocate(size_t count)
{
    if (count == 0)
        return nullptr;
    if (count > (SIZE_MAX - kHugePage) / sizeof(rgb_color))
        throw std::bad_alloc();
    const size_t bytes = count * sizeof(rgb_color);
    void* memory;
    if (bytes < kLeastHuge) {
        memory = std::malloc(bytes);
    } else {
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        memory = std::aligned_alloc(kHugePage, rounded);
        // Only advice: without huge pages (none free, or turned off) the pages are small ones.
        if (memory != nullptr)
            madvise(memory, rounded, MADV_HUGEPAGE);
    }
    if (memory == nullptr)
        throw std::bad_alloc();
    return static_cast<rgb_color*>(memory);
}

PixelStore::PixelStore(size_t count, rgb_color fill)
    : fData(Allocate(count))
    , fSize(count)
{
    std::fill(fData, fData + fSize, fill);
}

PixelStore::PixelStore(const PixelStore& other)
    : fData(Allocate(other.fSize))
    , fSize(other.fSize)
{
    if (fSize != 0)
        std::memcpy(fData, other.fData, fSize * sizeof(rgb_color));
}

PixelStore& PixelStore::operator=(const PixelStore& other)
{
    if (this != &other) {
        PixelStore copy(other);
        swap(copy);
    }
    return *this;
}

PixelStore::PixelStore(PixelStore&& other) noexcept
    : fData(std::exchange(other.fData, nullptr))
    , fSize(std::exchange(other.fSize, 0))
{ }

PixelStore& PixelStore::operator=(PixelStore&& other) noexcept
{
    PixelStore moved(std::move(other));
    swap(moved);
    return *this;
}

PixelStore::~PixelStore()
{
    std::free(fData);
}

bool PixelStore::operator==(const PixelStore& other) const
{
    return fSize == other.fSize
        && (fSize == 0 || std::memcmp(fData, other.fData, fSize * sizeof(rgb_color)) == 0);
}

void PixelStore::swap(PixelStore& other) noexcept
{
    std::swap(fData, other.fData);
    std::swap(fSize, other.fSize);
}

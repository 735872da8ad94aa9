#include "AllocationFailure.h"

#include "interface/BWindow.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>

namespace {

thread_local bool tArmed = false;
BWindow* gWindow = nullptr;
// Whether the allocations counted are those under the window's lock or those outside it.
bool gUnderLock = true;
const void* gAddonBase = nullptr;
int64 gNth = 0;
int64 gCounted = 0;
std::atomic<bool> gFailed { false };

// The load address of the image holding `address`, or null.
const void* image_of(const void* address)
{
    Dl_info info;
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

// False when this allocation, asked for by code at `caller`, is the one to fail.
bool may_allocate(const void* caller)
{
    if (!tArmed || gWindow == nullptr)
        return true;
    // Neither call allocates; should they, their allocations are not counted.
    tArmed = false;
    const bool counted = image_of(caller) == gAddonBase && gWindow->IsLocked() == gUnderLock;
    tArmed = true;
    if (!counted)
        return true;
    if (++gCounted != gNth)
        return true;
    gFailed = true;
    return false;
}

void* allocate(std::size_t size, const void* caller)
{
    if (!may_allocate(caller))
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* allocate_nothrow(std::size_t size, const void* caller) noexcept
{
    if (!may_allocate(caller))
        return nullptr;
    return std::malloc(size != 0 ? size : 1);
}

} // namespace

void fail_allocation_under_lock(BWindow* window, const void* addonSymbol, int64 nth)
{
    gAddonBase = image_of(addonSymbol);
    gWindow = window;
    gUnderLock = true;
    gNth = nth;
    gCounted = 0;
    gFailed = false;
    tArmed = true;
}

void fail_allocation_outside_lock(BWindow* window, const void* addonSymbol, int64 nth)
{
    fail_allocation_under_lock(window, addonSymbol, nth);
    gUnderLock = false;
}

int64 stop_failing_allocations()
{
    // gCounted and gFailed keep their values until the next arming, so allocation_failed still
    // answers after this.
    tArmed = false;
    gWindow = nullptr;
    return gCounted;
}

bool allocation_failed()
{
    return gFailed;
}

void* operator new(std::size_t size)
{
    // Taken here rather than in allocate, where it could name this program's image instead of the
    // add-on's.
    return allocate(size, __builtin_return_address(0));
}

void* operator new[](std::size_t size)
{
    return allocate(size, __builtin_return_address(0));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_nothrow(size, __builtin_return_address(0));
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_nothrow(size, __builtin_return_address(0));
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

// A framebuffer's pixel store: filled, deep copies and moves, and large stores on 2 MiB
// boundaries (where the kernel can back them with huge pages).
#include "interface/PixelStore.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <new>
#include <utility>

namespace {

constexpr rgb_color kFill { 1, 2, 3, 255 };
constexpr rgb_color kOther { 9, 8, 7, 6 };
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

TEST(PixelStore, SmallAndLargeStoresAreFilledAndCopiedDeep)
{
    // Small, an 800x600 framebuffer just under the huge-page size, exactly at it, and 1920x1080.
    for (size_t count :
        { size_t(0), size_t(7), size_t(800) * 600, size_t(kHugePage / 4), size_t(1920) * 1080 }) {
        SCOPED_TRACE(count);
        PixelStore store(count, kFill);
        ASSERT_EQ(store.size(), count);
        size_t wrong = 0;
        for (const rgb_color& c : store)
            wrong += c != kFill;
        EXPECT_EQ(wrong, 0u);
        if (count * sizeof(rgb_color) >= kHugePage / 2) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(store.data()) % kHugePage, 0u);
        }
        if (count == 0)
            continue;

        PixelStore copy(store);
        EXPECT_TRUE(copy == store);
        copy[count - 1] = kOther;
        EXPECT_FALSE(copy == store);
        EXPECT_EQ(store[count - 1], kFill);

        std::vector<rgb_color> plain = copy;
        EXPECT_EQ(plain.size(), count);
        EXPECT_EQ(plain.back(), kOther);

        PixelStore moved(std::move(copy));
        EXPECT_EQ(moved[count - 1], kOther);
        EXPECT_TRUE(copy.empty());
        copy = moved;
        EXPECT_TRUE(copy == moved);
        moved = PixelStore(1, kOther);
        EXPECT_EQ(moved.size(), 1u);
    }
}

// A size whose bytes (rounded up to whole huge pages) do not fit a size_t.
TEST(PixelStore, AStoreLargerThanMemoryCanAddressThrowsBadAlloc)
{
    EXPECT_THROW(PixelStore(SIZE_MAX / 4, kFill), std::bad_alloc);
}

} // namespace

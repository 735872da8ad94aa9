// Unflattens arbitrary bytes with both forms. Either both fail and leave the message empty, or
// both give the same message, which flattens back to exactly the bytes it came from and
// unflattens again to an equal message.
#include "app/BMessage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "unflatten_fuzzer: %s\n", what);
        std::abort();
    }
}

// Whether the pointer-only form may be given these bytes: it reads the magic byte by byte up to
// the first that differs, then the version, then the length, and then up to that length.
bool pointer_form_stays_inside(const uint8_t* data, size_t size)
{
    static const char kMagic[4] = { 'S', 'V', 'M', 'F' };
    for (size_t i = 0; i < 4; i++) {
        if (i >= size)
            return false;
        if (char(data[i]) != kMagic[i])
            return true;
    }
    if (size < 8)
        return false;
    if (data[4] != 1 || data[5] != 0 || data[6] != 0 || data[7] != 0)
        return true;
    if (size < 12)
        return false;
    const uint32 claimed
        = uint32(data[8]) | uint32(data[9]) << 8 | uint32(data[10]) << 16 | uint32(data[11]) << 24;
    return claimed <= size || claimed > uint32(INT32_MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);

    BMessage bounded(1);
    bounded.AddInt32("stale", 1);
    const status_t status = bounded.Unflatten(bytes, size);
    if (status != B_OK)
        check(bounded.what == 0 && bounded.IsEmpty(), "failed bounded form left fields");

    if (pointer_form_stays_inside(data, size)) {
        BMessage fromPointer(1);
        fromPointer.AddInt32("stale", 1);
        check(fromPointer.Unflatten(bytes) == status, "the two forms disagree on the status");
        check(fromPointer == bounded, "the two forms disagree on the message");
    }

    if (status == B_OK) {
        const ssize_t flatSize = bounded.FlattenedSize();
        check(flatSize >= 20 && size_t(flatSize) <= size, "implausible flattened size");
        std::vector<char> again(static_cast<size_t>(flatSize));
        check(bounded.Flatten(again.data(), flatSize) == B_OK, "flatten failed");
        check(std::memcmp(again.data(), bytes, again.size()) == 0, "not canonical");
        check(bounded.Flatten(again.data(), flatSize - 1) == B_BUFFER_OVERFLOW,
            "flatten into a short buffer");
        BMessage back;
        check(back.Unflatten(again.data(), again.size()) == B_OK, "round trip failed");
        check(back == bounded, "round trip changed the message");
        BMessage copy = back;
        check(copy == bounded, "copy differs");
    }
    return 0;
}

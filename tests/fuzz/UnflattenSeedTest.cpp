// The hand-made seeds of the unflatten corpus that take the reader to its edges: nesting at the
// limit and one level past it, and fields with several 64-bit and floating-point values. Each is
// built again here and compared with its file, so a change of the format or of the limit shows;
// with WRITE_UNFLATTEN_SEEDS set in the environment the files are written instead.
#include "app/BMessage.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

Bytes flattened(const BMessage& message)
{
    Bytes bytes(size_t(message.FlattenedSize()));
    EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    return bytes;
}

// `levels` messages, each the only field "m" of the one around it, around an empty one.
BMessage chain(int32 levels)
{
    BMessage message(0);
    for (int32 level = 1; level <= levels; level++) {
        BMessage outer { uint32(level) };
        EXPECT_EQ(outer.AddMessage("m", &message), B_OK) << "level " << level;
        message = outer;
    }
    return message;
}

void put_uint32(Bytes& out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char(value >> shift & 0xff));
}

// One level more than AddMessage allows, so wrapped by hand: a message whose only field "m"
// holds the flattened chain at the limit.
Bytes too_deep()
{
    const Bytes inner = flattened(chain(BMessage::kMaxNestingDepth));
    Bytes out { 'S', 'V', 'M', 'F' };
    put_uint32(out, 1);
    put_uint32(out, uint32(20 + 1 + 1 + 4 + 4 + 4 + 4 + inner.size()));
    put_uint32(out, uint32(BMessage::kMaxNestingDepth + 1));
    put_uint32(out, 1);
    out.insert(out.end(), { 1, 'm' });
    put_uint32(out, B_MESSAGE_TYPE);
    put_uint32(out, 1);
    put_uint32(out, uint32(4 + inner.size()));
    put_uint32(out, uint32(inner.size()));
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

BMessage numbers()
{
    BMessage message(0x6e756d73); // 'nums'
    for (int64 value : { std::numeric_limits<int64>::min(), int64(-1), int64(0x0123456789abcdef),
             std::numeric_limits<int64>::max() })
        message.AddInt64("wide", value);
    for (double value : { -0.0, 1.0 / 3.0, std::numeric_limits<double>::denorm_min(),
             std::numeric_limits<double>::infinity(), std::nan("") })
        message.AddDouble("double", value);
    for (float value :
        { 0.0f, -1.5f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::infinity() })
        message.AddFloat("float", value);
    return message;
}

int32 depth_of(const BMessage& message)
{
    BMessage inner;
    return message.FindMessage("m", &inner) == B_OK ? depth_of(inner) + 1 : 0;
}

struct Seed {
    const char* file;
    std::function<Bytes()> build;
    status_t status; // what Unflatten answers
    std::function<void(const BMessage&)> check; // of the message read, when B_OK
};

void PrintTo(const Seed& seed, std::ostream* out)
{
    *out << seed.file;
}

const Seed kSeeds[] = {
    { "valid-nested-32-deep", [] { return flattened(chain(BMessage::kMaxNestingDepth)); }, B_OK,
        [](const BMessage& message) { EXPECT_EQ(depth_of(message), BMessage::kMaxNestingDepth); } },
    { "invalid-nested-33-deep", too_deep, B_BAD_DATA, nullptr },
    { "valid-multi-value-numbers", [] { return flattened(numbers()); }, B_OK,
        [](const BMessage& message) {
            EXPECT_TRUE(message == numbers());
            const struct {
                const char* name;
                type_code type;
                int32 count;
            } fields[] = { { "wide", B_INT64_TYPE, 4 }, { "double", B_DOUBLE_TYPE, 5 },
                { "float", B_FLOAT_TYPE, 4 } };
            for (const auto& field : fields) {
                type_code type = 0;
                int32 count = 0;
                EXPECT_EQ(message.GetInfo(field.name, &type, &count), B_OK);
                EXPECT_EQ(type, field.type) << field.name;
                EXPECT_EQ(count, field.count) << field.name;
            }
        } },
};

class UnflattenSeed : public testing::TestWithParam<Seed> { };

TEST_P(UnflattenSeed, FileHoldsTheBuiltBytesAndReadsAsIntended)
{
    const Seed& seed = GetParam();
    const std::string path = std::string(UNFLATTEN_CORPUS) + "/" + seed.file;
    const Bytes built = seed.build();
    if (std::getenv("WRITE_UNFLATTEN_SEEDS") != nullptr) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(built.data(), std::streamsize(built.size()));
        ASSERT_TRUE(out.good()) << "cannot write " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no seed " << path;
    const Bytes stored { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    EXPECT_EQ(stored, built) << path << " differs from what the builder makes";

    BMessage message;
    ASSERT_EQ(message.Unflatten(stored.data(), stored.size()), seed.status);
    if (seed.check)
        seed.check(message);
}

INSTANTIATE_TEST_SUITE_P(Corpus, UnflattenSeed, testing::ValuesIn(kSeeds),
    [](const testing::TestParamInfo<Seed>& param) {
        std::string name = param.param.file;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace

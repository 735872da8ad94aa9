// Flattening and unflattening messages that are well formed.
#include "FlatBytes.h"
#include "app/BMessage.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks that a message survives the trip through its flattened bytes and that those bytes keep a
// fixed layout. A table pairs names with functions that build messages, and one parameterized test
// takes each entry through Flatten, both forms of Unflatten and a second Flatten. The tests after
// it stand alone: one compares with bytes written out by hand, the others cover trailing bytes and
// refused buffers.
struct RoundTrip {
    const char* name;
    std::function<BMessage()> make;
};

// Each level holds the one below it twice, so the number of messages doubles on the way down:
// nested(4) contains 1 + 2 + 4 + 8 + 16 = 31 of them. Depth 0 has only its "depth" field and ends
// the recursion.
BMessage nested(int32 depth)
{
    // The braces matter: with parentheses, message(uint32(depth)) would declare a function with a
    // parameter named depth.
    BMessage message { uint32(depth) };
    message.AddInt32("depth", depth);
    if (depth > 0) {
        BMessage inner = nested(depth - 1);
        message.AddMessage("inner", &inner);
        message.AddMessage("inner", &inner);
    }
    return message;
}

const RoundTrip kRoundTrips[] = {
    { "Empty", [] { return BMessage(); } },
    { "WhatOnly", [] { return BMessage(0xfedcba98); } },
    { "String",
        [] {
            BMessage m;
            m.AddString("s", "hello");
            return m;
        } },
    { "EmptyString",
        [] {
            BMessage m;
            m.AddString("s", "");
            return m;
        } },
    { "Int32",
        [] {
            BMessage m;
            m.AddInt32("i", std::numeric_limits<int32>::min());
            return m;
        } },
    { "Int64",
        [] {
            BMessage m;
            m.AddInt64("i", -0x123456789abcdefLL);
            return m;
        } },
    { "Bool",
        [] {
            BMessage m;
            m.AddBool("t", true);
            m.AddBool("f", false);
            return m;
        } },
    { "FloatSpecials",
        [] {
            BMessage m;
            // As numbers, negative zero equals zero and NaN differs from itself, so this case
            // needs messages to be compared by the bytes of their values.
            m.AddFloat("f", -0.0f);
            m.AddFloat("f", std::numeric_limits<float>::infinity());
            m.AddFloat("f", std::numeric_limits<float>::quiet_NaN());
            m.AddFloat("f", std::numeric_limits<float>::denorm_min());
            return m;
        } },
    { "Double",
        [] {
            BMessage m;
            m.AddDouble("d", 3.141592653589793);
            m.AddDouble("d", -std::numeric_limits<double>::max());
            return m;
        } },
    { "RawUnderAnyCode",
        [] {
            BMessage m;
            m.AddData("raw", B_RAW_TYPE, "\0\1\2\3", 4);
            m.AddData("mime", B_MIME_STRING_TYPE, "text/plain", 10);
            m.AddData("zero", 0, "z", 1);
            m.AddData("empty", make_type_code('N', 'O', 'N', 'E'), nullptr, 0);
            return m;
        } },
    { "SeveralValuesPerField",
        [] {
            BMessage m(7);
            // Sizes vary with i: strings run from 0 to 49 letters and raw values from 0 to 10
            // bytes, starting again at 0 when i is 11.
            for (int32 i = 0; i < 50; i++) {
                m.AddInt32("n", i);
                m.AddString("s", std::string(size_t(i), char('a' + i % 26)).c_str());
                m.AddBool("b", i % 3 == 0);
                m.AddData("r", B_RAW_TYPE, "0123456789", i % 11);
            }
            return m;
        } },
    { "Nested",
        [] {
            BMessage m(1);
            BMessage inner(2);
            inner.AddString("name", "inner");
            m.AddMessage("child", &inner);
            const BMessage empty;
            m.AddMessage("child", &empty);
            return m;
        } },
    { "NestedWithinNested", [] { return nested(4); } },
    { "LargeRaw",
        [] {
            std::vector<char> big(1 << 20);
            // The shifted term changes the pattern every 512 bytes: byte 0 is 0 but byte 512 is 1,
            // so neighbouring blocks differ and a misplaced one shows.
            for (size_t i = 0; i < big.size(); i++)
                big[i] = char(i * 7 + (i >> 9));
            BMessage m;
            m.AddData("big", B_RAW_TYPE, big.data(), ssize_t(big.size()));
            return m;
        } },
    { "UnicodeNames",
        [] {
            BMessage m;
            m.AddString("größe", "groß");
            m.AddInt32("名前", 1);
            m.AddBool("\xF0\x9F\x8C\x80", true);
            return m;
        } },
    { "LongestName",
        [] {
            BMessage m;
            m.AddInt32(std::string(BMessage::kMaxNameLength, 'x').c_str(), 1);
            return m;
        } },
    { "ManyFields",
        [] {
            BMessage m;
            for (int i = 0; i < 1000; i++)
                m.AddInt64(("field" + std::to_string(i)).c_str(), i);
            return m;
        } },
};

// GoogleTest finds this by argument lookup for its failure messages; without it the struct would
// be dumped as raw bytes.
void PrintTo(const RoundTrip& trip, std::ostream* out)
{
    *out << trip.name;
}

class FlattenRoundTrip : public testing::TestWithParam<RoundTrip> { };

TEST_P(FlattenRoundTrip, ComesBackEqual)
{
    const BMessage original = GetParam().make();
    const ssize_t size = original.FlattenedSize();
    // The header alone is five 4-byte words, 20 bytes. Stopping here also keeps a negative size
    // from turning into a huge one in the casts below.
    ASSERT_GE(size, 20);

    // Flatten writes exactly FlattenedSize() bytes, and not one past them.
    std::vector<char> buffer(size_t(size) + 16, char(0xa5));
    ASSERT_EQ(original.Flatten(buffer.data(), ssize_t(buffer.size())), B_OK);
    for (size_t i = size_t(size); i < buffer.size(); i++)
        ASSERT_EQ(buffer[i], char(0xa5)) << i;
    // One byte short must be refused. The buffer is used again after this call, so damage done by
    // the refusal would show in the comparisons below.
    EXPECT_EQ(original.Flatten(buffer.data(), size - 1), B_BUFFER_OVERFLOW);

    // An exactly sized heap block, so that a sanitizer sees any read past the end.
    std::unique_ptr<char[]> exact(new char[size_t(size)]);
    std::memcpy(exact.get(), buffer.data(), size_t(size));

    // Starts with another what and a field of its own, both of which Unflatten must replace, not
    // merge with.
    BMessage bounded(99);
    bounded.AddInt32("stale", 1);
    ASSERT_EQ(bounded.Unflatten(exact.get(), size_t(size)), B_OK);
    EXPECT_EQ(bounded, original);

    BMessage fromPointer;
    ASSERT_EQ(fromPointer.Unflatten(exact.get()), B_OK);
    EXPECT_EQ(fromPointer, original);

    // The form is canonical: what came back flattens to the same bytes.
    EXPECT_EQ(flatten(bounded), std::vector<char>(exact.get(), exact.get() + size));
}

// The entry's name ends the test's name, as in Messages/FlattenRoundTrip.ComesBackEqual/Empty, so
// names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Messages, FlattenRoundTrip, testing::ValuesIn(kRoundTrips),
    [](const testing::TestParamInfo<RoundTrip>& param) { return std::string(param.param.name); });

// A round trip can't notice a change made alike in Flatten and Unflatten. Fixed bytes can, so each
// direction is checked against them separately.
TEST(FlattenFormat, GoldenBytes)
{
    BMessage inner(7);
    BMessage message(make_type_code('T', 'E', 'S', 'T'));
    message.AddInt32("n", -2);
    message.AddInt32("n", 0x01020304);
    message.AddString("s", "hi");
    message.AddBool("b", true);
    message.AddDouble("d", 1.5);
    message.AddMessage("m", &inner);

    const unsigned char expected[] = {
        // header: magic "SVMF", version 1, total length 138, what 'TEST', 5 fields
        'S', 'V', 'M', 'F', 1, 0, 0, 0, 138, 0, 0, 0, 'T', 'S', 'E', 'T', 5, 0, 0, 0,
        // "n": name length 1, name, type 'LONG', 2 values, 8 bytes: -2, 0x01020304
        1, 'n', 'G', 'N', 'O', 'L', 2, 0, 0, 0, 8, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 4, 3, 2, 1,
        // "s": type 'CSTR', 1 value, 7 bytes: length 3, "hi" and its NUL
        1, 's', 'R', 'T', 'S', 'C', 1, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 'h', 'i', 0,
        // "b": type 'BOOL', 1 value, 1 byte: true
        1, 'b', 'L', 'O', 'O', 'B', 1, 0, 0, 0, 1, 0, 0, 0, 1,
        // "d": type 'DBLE', 1 value, 8 bytes: 1.5 as IEEE-754 0x3ff8000000000000
        1, 'd', 'E', 'L', 'B', 'D', 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f,
        // "m": type 'MSGG', 1 value, 24 bytes: length 20, then the nested message's header
        // (magic, version 1, total length 20, what 7, no fields)
        1, 'm', 'G', 'G', 'S', 'M', 1, 0, 0, 0, 24, 0, 0, 0, 20, 0, 0, 0, //
        'S', 'V', 'M', 'F', 1, 0, 0, 0, 20, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0
    };
    // 20 for the header, then 22, 21, 15, 22 and 38 for the fields, which is also the 138 that the
    // header claims.
    static_assert(sizeof(expected) == 138);

    const std::vector<char> bytes = flatten(message);
    // Must stop on a mismatch, as memcmp would read past the end of a shorter vector.
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);

    BMessage back;
    ASSERT_EQ(back.Unflatten(reinterpret_cast<const char*>(expected), sizeof(expected)), B_OK);
    EXPECT_EQ(back, message);
}

TEST(FlattenFormat, PointerFormReadsOnlyWhatTheHeaderClaims)
{
    BMessage message(3);
    message.AddString("s", "value");
    std::vector<char> bytes = flatten(message);
    // Trailing bytes past the header's length belong to someone else and are never looked at;
    // the bounded form takes a size larger than the message for the same reason.
    bytes.insert(bytes.end(), { 'g', 'a', 'r', 'b', 'a', 'g', 'e' });
    BMessage fromPointer, bounded;
    ASSERT_EQ(fromPointer.Unflatten(bytes.data()), B_OK);
    ASSERT_EQ(bounded.Unflatten(bytes.data(), bytes.size()), B_OK);
    EXPECT_EQ(fromPointer, message);
    EXPECT_EQ(bounded, message);
}

TEST(FlattenFormat, FlattenRefusesNullAndShortBuffers)
{
    BMessage message;
    message.AddInt32("n", 1);
    EXPECT_EQ(message.Flatten(nullptr, 100), B_BAD_VALUE);
    char small[10];
    // The message takes 38 bytes: 20 of header, 14 for the field's name, type, count and size, and
    // 4 for the value.
    EXPECT_EQ(message.Flatten(small, sizeof(small)), B_BUFFER_OVERFLOW);
    // A negative size counts as a bad argument, not as a short buffer.
    EXPECT_EQ(message.Flatten(small, -1), B_BAD_VALUE);
}

} // namespace

// Unflattening buffers that are garbage, truncated, lying or hostile: each fails cleanly, leaves
// the message empty and reads nothing it should not (the buffers are exactly sized heap blocks,
// so the sanitizer build catches a read past the end).
#include "FlatBytes.h"
#include "app/BMessage.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// Feeds flattened messages that are wrong in some way to both forms of BMessage::Unflatten: the
// bounded one, which is told the size, and the pointer-only one, which takes the length from the
// header. The bytes come from a table of hand-built cases, from chains nested too deep, from cuts
// and bit flips of a valid sample, and from a random generator. Targets start out as stale(), so
// finding one empty after a failure proves that it was cleared. Where damage may happen to leave a
// valid message, check_damaged compares the two forms and flattens the result again.
std::unique_ptr<char[]> exact_copy(const std::vector<char>& bytes)
{
    // An array of zero chars still has a non-null pointer, so the empty case arrives as an empty
    // buffer and not as a null one, which has a different status.
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

// Has both a nonzero what and a field, the two things is_empty looks at, so a target that was
// cleared halfway is noticed.
BMessage stale()
{
    BMessage message(1234);
    message.AddString("stale", "left over");
    return message;
}

bool is_empty(const BMessage& message)
{
    return message.what == 0 && message.IsEmpty();
}

std::vector<char> u32_bytes(uint32 value)
{
    return FlatBytes().U32(value).bytes;
}

// dataSize is 64 bits wide so that the default of -1 stays distinct from 0xffffffffu, which one
// case passes as the claimed size.
std::vector<char> field(std::string_view name, type_code type, uint32 count,
    const std::vector<char>& values, int64 dataSize = -1)
{
    return FlatBytes().Field(name, type, count, values, dataSize).bytes;
}

std::vector<char> one_int32(std::string_view name = "n")
{
    return field(name, B_INT32_TYPE, 1, u32_bytes(1));
}

std::vector<char> concat(std::vector<char> a, const std::vector<char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Takes its own copy, so the valid buffer can serve many cases. The index is not checked and must
// lie inside the buffer. Numbers are stored low byte first: a 1 at offset 7, the top byte of the
// version at offsets 4 to 7, turns version 1 into 0x01000001.
std::vector<char> with_byte(std::vector<char> bytes, size_t at, char value)
{
    bytes[at] = value;
    return bytes;
}

// The value must already carry its own length in front, which is why callers wrap it in
// sized_value.
std::vector<char> message_field(const std::vector<char>& value)
{
    return flat_message(1, field("m", B_MESSAGE_TYPE, 1, value));
}

// `levels` messages, each the only field of the one around it, written outside in so that a
// chain of any depth takes linear time to build.
std::vector<char> deep_chain(uint32 levels)
{
    // The bytes one level adds: a 20-byte message header, 14 for the field's name length,
    // one-letter name, type, count and data size, and 4 for the length in front of the nested
    // message.
    const uint32 step = 20 + 14 + 4;
    FlatBytes out;
    out.bytes.reserve(20 + size_t(levels) * step);
    for (uint32 level = levels; level > 0; level--) {
        // Sizes are computed ahead because an outer header is written before its contents. For two
        // levels, the outer pass gets an inner size of 58 and writes a length of 96; the next gets
        // 20 and writes 58. The bytes produced are 38 + 38 + 20, which is the 96 announced.
        const uint32 innerSize = 20 + (level - 1) * step;
        out.Raw("SVMF").U32(1).U32(innerSize + step).U32(level).U32(1);
        // The data size is 4 more than the nested message because it also covers the length
        // written in front of it.
        out.U8(1).Raw("m").U32(B_MESSAGE_TYPE).U32(1).U32(4 + innerSize).U32(innerSize);
    }
    // The innermost message has no fields and ends the chain, so there is one message more than
    // there are levels.
    out.Raw("SVMF").U32(1).U32(20).U32(0).U32(0);
    return out.bytes;
}

struct BadBuffer {
    std::string name;
    std::vector<char> bytes;
    // False when the header claims more bytes than there are: the pointer-only form trusts the
    // header for that, so only the bounded form can be asked.
    bool pointerForm = true;
};

std::vector<BadBuffer> bad_buffers()
{
    const std::vector<char> valid = flat_message(1, one_int32());
    // The real length is 38: 20 for the header, 14 for the start of the field and 4 for its value.
    // The length cases claim 37, or 46 with and without eight more bytes behind the content.
    const uint32 realLength = uint32(valid.size());
    // A message of just the 20 header bytes. The nested cases cut it, pad it or misstate its
    // length, so that the fault lies in how value and nested header agree.
    const std::vector<char> nestedEmpty = flat_message(0, {});
    // The rows mostly spoil one thing in an otherwise valid message, so that a failure points at
    // one check. The two header lengths from 0x80000000u up are still tried in the pointer form,
    // which must refuse them from the number alone, as reading that far would leave the block. A
    // raw length of 0xfffffffcu plus its own 4 bytes is 0 in 32-bit arithmetic, so a bounds check
    // that adds the two in 32 bits would let it through.
    std::vector<BadBuffer> cases = {
        { "Empty", {}, false },
        { "ShorterThanMagic", { 'S', 'V' }, false },
        { "OnlyMagicAndVersion", { 'S', 'V', 'M', 'F', 1, 0, 0, 0 }, false },
        { "WrongMagic", with_byte(valid, 0, 'X') },
        { "WrongMagicLastByte", with_byte(valid, 3, 'f') },
        { "VersionZero", with_byte(valid, 4, 0) },
        { "VersionTwo", with_byte(valid, 4, 2) },
        { "VersionHighByte", with_byte(valid, 7, 1) },
        { "LengthZero", flat_message(1, one_int32(), 0) },
        { "LengthBelowHeader", flat_message(0, {}, 19) },
        { "LengthSmallerThanContent", flat_message(1, one_int32(), realLength - 1) },
        { "LengthLargerThanBuffer", flat_message(1, one_int32(), realLength + 8), false },
        { "LengthLargerThanContent",
            concat(flat_message(1, one_int32(), realLength + 8), std::vector<char>(8, 0)) },
        { "LengthAboveInt32Max", flat_message(1, one_int32(), 0x80000000u) },
        { "LengthUint32Max", flat_message(1, one_int32(), 0xffffffffu) },
        { "FieldCountUint32Max", flat_message(0xffffffffu, one_int32()) },
        { "FieldCountOneTooMany", flat_message(2, one_int32()) },
        { "FieldCountZeroButAField", flat_message(0, one_int32()) },
        { "NameLengthZero", flat_message(1, field("", B_INT32_TYPE, 1, u32_bytes(1))) },
        { "NameWithNul", flat_message(1, field("a\0b"sv, B_INT32_TYPE, 1, u32_bytes(1))) },
        { "NameEndingInNul", flat_message(1, field("ab\0"sv, B_INT32_TYPE, 1, u32_bytes(1))) },
        { "NamePastEnd", flat_message(1, FlatBytes().U8(200).Raw("abc").bytes) },
        { "DuplicateNames", flat_message(2, concat(one_int32(), one_int32())) },
        { "DuplicateNamesOfOtherTypes",
            flat_message(
                2, concat(one_int32(), field("n", B_STRING_TYPE, 1, sized_value("x\0"sv)))) },
        { "ValueCountZero", flat_message(1, field("n", B_INT32_TYPE, 0, {})) },
        { "ValueCountUint32Max",
            flat_message(1, field("n", B_INT32_TYPE, 0xffffffffu, u32_bytes(1))) },
        // 0x40000001 * 4 is 4 in 32-bit arithmetic.
        { "ValueCountWrapsIn32Bits",
            flat_message(1, field("n", B_INT32_TYPE, 0x40000001u, u32_bytes(1))) },
        { "DataSizeUint32Max",
            flat_message(1, field("n", B_INT32_TYPE, 1, u32_bytes(1), 0xffffffffu)) },
        { "DataSizePastMessage", flat_message(1, field("n", B_INT32_TYPE, 1, u32_bytes(1), 8)) },
        { "DataSizeShort", flat_message(1, field("n", B_INT32_TYPE, 1, u32_bytes(1), 3)) },
        { "Int32WrongSize", flat_message(1, field("n", B_INT32_TYPE, 1, { 1, 2, 3 })) },
        { "Int64WrongSize", flat_message(1, field("n", B_INT64_TYPE, 1, u32_bytes(1))) },
        { "FloatWrongSize",
            flat_message(1, field("n", B_FLOAT_TYPE, 1, FlatBytes().U64(1).bytes)) },
        { "DoubleWrongSize", flat_message(1, field("n", B_DOUBLE_TYPE, 1, u32_bytes(1))) },
        { "BoolWrongSize", flat_message(1, field("b", B_BOOL_TYPE, 1, { 1, 0 })) },
        { "BoolNotZeroOrOne", flat_message(1, field("b", B_BOOL_TYPE, 2, { 1, 2 })) },
        { "StringWithoutNul", flat_message(1, field("s", B_STRING_TYPE, 1, sized_value("abc"))) },
        { "StringWithInteriorNul",
            flat_message(1, field("s", B_STRING_TYPE, 1, sized_value("a\0b\0"sv))) },
        { "StringLengthZero", flat_message(1, field("s", B_STRING_TYPE, 1, sized_value(""))) },
        { "StringLengthUint32Max",
            flat_message(1,
                field("s", B_STRING_TYPE, 1, FlatBytes().U32(0xffffffffu).Raw("ab\0"sv).bytes)) },
        { "StringCountAboveValues",
            flat_message(1, field("s", B_STRING_TYPE, 2, sized_value("ab\0"sv))) },
        { "StringBytesLeftOver",
            flat_message(
                1, field("s", B_STRING_TYPE, 1, concat(sized_value("ab\0"sv), { 0, 0 }))) },
        { "RawLengthUint32Max",
            flat_message(
                1, field("r", B_RAW_TYPE, 1, FlatBytes().U32(0xffffffffu).Raw("xyz").bytes)) },
        { "RawLengthNearUint32Max",
            flat_message(
                1, field("r", B_RAW_TYPE, 1, FlatBytes().U32(0xfffffffcu).Raw("xyz").bytes)) },
        { "RawCountHuge",
            flat_message(1, field("r", B_RAW_TYPE, 0x7fffffffu, std::vector<char>(8))) },
        { "RawCountAboveInt32Max",
            flat_message(1, field("r", B_RAW_TYPE, 0x80000000u, std::vector<char>(8))) },
        { "AnyTypeIsNoType", flat_message(1, field("r", B_ANY_TYPE, 1, sized_value("x"))) },
        { "NestedGarbage", message_field(sized_value(std::string(20, 'x'))) },
        { "NestedEmptyValue", message_field(sized_value("")) },
        { "NestedTruncated", message_field(sized_value(std::string_view(nestedEmpty.data(), 12))) },
        // The value holds four bytes more than the nested header says it is long.
        { "NestedShorterThanValue",
            message_field(
                sized_value(std::string(nestedEmpty.begin(), nestedEmpty.end()) + "\0\0\0\0"s)) },
        { "NestedHeaderLongerThanValue",
            message_field(sized_value(std::string_view(flat_message(0, {}, 24).data(), 20))) },
        { "NestedDuplicateNames", message_field([] {
             // A named vector keeps the bytes alive while the string_view points into them. The
             // repeated name sits one level down, so nested messages must be held to the same rule
             // as the outer one.
             const std::vector<char> inner = flat_message(2, concat(one_int32(), one_int32()));
             return sized_value(std::string_view(inner.data(), inner.size()));
         }()) },
        { "NestedTooDeep", deep_chain(uint32(BMessage::kMaxNestingDepth) + 1) },
    };
    return cases;
}

// GoogleTest finds this by the argument's type and prints the case name in a failure message
// instead of the bytes of the struct.
void PrintTo(const BadBuffer& bad, std::ostream* out)
{
    *out << bad.name;
}

class BadBufferTable : public testing::TestWithParam<BadBuffer> { };

TEST_P(BadBufferTable, FailsAndLeavesTheMessageEmpty)
{
    const BadBuffer& bad = GetParam();
    const std::unique_ptr<char[]> bytes = exact_copy(bad.bytes);

    BMessage bounded = stale();
    // B_BAD_DATA, not B_NO_MEMORY: a count is refused before anything is reserved for it.
    EXPECT_EQ(bounded.Unflatten(bytes.get(), bad.bytes.size()), B_BAD_DATA);
    EXPECT_TRUE(is_empty(bounded));

    // The same block is read a second time into a fresh stale message, so the pointer form has to
    // do its own clearing.
    if (bad.pointerForm) {
        BMessage fromPointer = stale();
        EXPECT_EQ(fromPointer.Unflatten(bytes.get()), B_BAD_DATA);
        EXPECT_TRUE(is_empty(fromPointer));
    }
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Buffers, BadBufferTable, testing::ValuesIn(bad_buffers()),
    [](const testing::TestParamInfo<BadBuffer>& param) { return param.param.name; });

TEST(BadBuffers, ChainsUpToTheNestingLimitAreAccepted)
{
    // The same builder as the too-deep cases, one level shallower, so those fail for their depth.
    const std::vector<char> bytes = deep_chain(uint32(BMessage::kMaxNestingDepth));
    BMessage message;
    ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
    // Getting the same bytes back shows that deep_chain writes just what flattening would.
    EXPECT_EQ(flatten(message), bytes);
}

TEST(BadBuffers, FarTooDeepFailsWithoutExhaustingTheStack)
{
    // Deep enough that reading it by unbounded recursion would overflow any thread's stack.
    const std::vector<char> chain = deep_chain(100000);
    // At 38 bytes a level, this chain takes 3,800,020 bytes.
    const std::unique_ptr<char[]> bytes = exact_copy(chain);
    BMessage bounded = stale(), fromPointer = stale();
    EXPECT_EQ(bounded.Unflatten(bytes.get(), chain.size()), B_BAD_DATA);
    EXPECT_EQ(fromPointer.Unflatten(bytes.get()), B_BAD_DATA);
    EXPECT_TRUE(is_empty(bounded) && is_empty(fromPointer));
}

TEST(BadBuffers, NullBufferFails)
{
    BMessage message = stale();
    EXPECT_EQ(message.Unflatten(nullptr), B_BAD_VALUE);
    EXPECT_TRUE(is_empty(message));
    // Refilled because the first call has emptied it; without this the second check would pass
    // whatever the call did. The size of 100 given next must not lead to a read through the null
    // pointer.
    message = stale();
    EXPECT_EQ(message.Unflatten(nullptr, 100), B_BAD_VALUE);
    EXPECT_TRUE(is_empty(message));
}

// A message with something of every kind, so that truncation and corruption reach every part.
BMessage sample()
{
    BMessage inner(2);
    inner.AddString("name", "inner");
    inner.AddDouble("d", 0.5);
    BMessage message(make_type_code('S', 'M', 'P', 'L'));
    message.AddInt32("n", 10);
    // A second value under the same name gives the sample a field whose count is above one.
    message.AddInt32("n", 20);
    // Needs more than 32 bits, so both halves of the stored number are not simply zero.
    message.AddInt64("big", 1LL << 40);
    message.AddBool("flag", true);
    message.AddFloat("f", 1.25f);
    message.AddString("s", "text");
    message.AddString("s", "");
    // The bytes include a zero and one with the top bit set, so the length is given outright and
    // not taken from a terminator.
    message.AddData("raw", B_RAW_TYPE, "\x00\xff", 2);
    message.AddMessage("child", &inner);
    return message;
}

TEST(BadBuffers, EveryTruncationFails)
{
    const std::vector<char> valid = flatten(sample());
    ASSERT_FALSE(valid.empty());
    // Stops one short of the full size, since the uncut buffer is valid and would succeed.
    for (size_t length = 0; length < valid.size(); length++) {
        std::vector<char> prefix(valid.begin(), valid.begin() + ptrdiff_t(length));
        {
            const std::unique_ptr<char[]> bytes = exact_copy(prefix);
            BMessage message = stale();
            EXPECT_NE(message.Unflatten(bytes.get(), length), B_OK) << length;
            EXPECT_TRUE(is_empty(message)) << length;
        }
        // With the header made to agree with the cut, the pointer form can be asked too.
        if (length >= 12) {
            // Writes the cut length low byte first into bytes 8 to 11, which is why prefixes below
            // 12 bytes are left out. A length of 300, or 0x12c, becomes 0x2c, 0x01, 0, 0.
            for (int shift = 0; shift < 32; shift += 8)
                prefix[8 + size_t(shift / 8)] = char(uint8(length >> shift));
            const std::unique_ptr<char[]> bytes = exact_copy(prefix);
            BMessage bounded = stale(), fromPointer = stale();
            // The header no longer gives the cut away, so the failure has to come from the fields
            // running out. Which error it is stays open here; it just must not be B_OK.
            EXPECT_NE(bounded.Unflatten(bytes.get(), length), B_OK) << length;
            EXPECT_NE(fromPointer.Unflatten(bytes.get()), B_OK) << length;
            EXPECT_TRUE(is_empty(bounded) && is_empty(fromPointer)) << length;
        }
    }
}

// Whatever a damaged buffer holds, the two forms agree, a failure leaves the message empty, and a
// success is a message that flattens back to exactly those bytes.
void check_damaged(const std::vector<char>& damaged, const std::string& what)
{
    const std::unique_ptr<char[]> bytes = exact_copy(damaged);
    BMessage bounded = stale();
    const status_t status = bounded.Unflatten(bytes.get(), damaged.size());
    if (status != B_OK) {
        EXPECT_TRUE(is_empty(bounded)) << what;
    } else {
        std::vector<char> again = flatten(bounded);
        // The comparison covers as many bytes as the message flattens to. A flipped bit in a
        // number's value, for instance, gives another valid message, which must come back with
        // that very bit flipped.
        EXPECT_EQ(
            again, std::vector<char>(damaged.begin(), damaged.begin() + ptrdiff_t(again.size())))
            << what;
    }
    if (damaged.size() >= 12) {
        uint32 claimed = 0;
        // The step through uint8 matters where char is signed: a byte of 0x80 would otherwise
        // widen to a negative number and set the bits above it as well.
        for (int i = 0; i < 4; i++)
            claimed |= uint32(uint8(damaged[8 + size_t(i)])) << (8 * i);
        // The pointer form believes the header, so it is asked only when the claimed length lies
        // within the block; otherwise the test itself would cause a read past the end.
        if (claimed <= damaged.size()) {
            BMessage fromPointer = stale();
            EXPECT_EQ(fromPointer.Unflatten(bytes.get()), status) << what;
            // Holds after failures too, as both messages are then empty.
            EXPECT_EQ(fromPointer, bounded) << what;
        }
    }
}

TEST(BadBuffers, DamagedBytesFailCleanlyOrStayCanonical)
{
    const std::vector<char> valid = flatten(sample());
    for (size_t at = 0; at < valid.size(); at++) {
        // Flips the lowest bit, one in the middle, the highest, and then the whole byte, so small
        // changes, large jumps and sign changes are tried at every position.
        for (uint8 mask : { 0x01, 0x10, 0x80, 0xff }) {
            std::vector<char> damaged = valid;
            damaged[at] = char(uint8(damaged[at]) ^ mask);
            check_damaged(damaged, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
        }
    }
}

TEST(BadBuffers, RandomBytesFailCleanly)
{
    // The fixed seed repeats the same sequence on a given standard library, so the round number in
    // a failure message is enough to find the buffer again.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 300);
    for (int round = 0; round < 2000; round++) {
        std::vector<char> bytes(length(random));
        for (char& b : bytes)
            b = char(byte(random));
        // Half of them get a header that passes its first checks, so the fields get read.
        if (round % 2 == 1 && bytes.size() >= 20) {
            // Puts the magic and version 1 in place; the loop after it stores the true size as the
            // length. The check for 20 bytes is needed because the header writes reach index 19.
            std::memcpy(bytes.data(), "SVMF\x01\0\0\0", 8);
            for (int i = 0; i < 4; i++)
                bytes[8 + size_t(i)] = char(uint8(bytes.size() >> (8 * i)));
            // The field count occupies bytes 16 to 19. Clearing its upper three leaves a random
            // count from 0 to 255, small enough not to be dismissed out of hand.
            bytes[17] = bytes[18] = bytes[19] = 0;
        }
        check_damaged(bytes, "round " + std::to_string(round));
    }
}

} // namespace

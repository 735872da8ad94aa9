// Fields of a message: adding, finding, replacing, removing, copying and comparing.
#include "app/BMessage.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Pins down what the calls on a message's fields return and what they leave behind. Several tests
// start from the message that every_kind() builds, with two values in each field, so indexes 0 and
// 1 exist and 2 is the first one past the end. Tests of refused calls look at the status and also
// at what must not have changed, such as an output variable or the whole message. The pointer that
// FindString hands out refers to the message's own storage, so it is read before that message
// changes again.
constexpr type_code kPointType = make_type_code('P', 'N', 'T', 'S');
constexpr uint32 kEvery = make_type_code('E', 'V', 'R', 'Y');
constexpr uint32 kInner = make_type_code('I', 'N', 'N', 'R');

// One message with a field of every kind, two values each.
BMessage every_kind()
{
    BMessage message(kEvery);
    message.AddString("string", "first");
    message.AddString("string", "second");
    message.AddInt32("int32", -7);
    message.AddInt32("int32", std::numeric_limits<int32>::min());
    message.AddInt64("int64", std::numeric_limits<int64>::max());
    message.AddInt64("int64", -1);
    message.AddBool("bool", true);
    message.AddBool("bool", false);
    message.AddFloat("float", 0.25f);
    message.AddFloat("float", -3.5f);
    message.AddDouble("double", 1e300);
    message.AddDouble("double", -0.0);
    BMessage inner(kInner);
    inner.AddInt32("x", 1);
    message.AddMessage("message", &inner);
    message.AddMessage("message", &inner);
    message.AddData("points", kPointType, "\x01\x02\x03", 3);
    // An empty value still takes an index of its own, so this field has two values as well.
    message.AddData("points", kPointType, "", 0);
    return message;
}

TEST(MessageFields, FindsEveryKindByIndex)
{
    const BMessage message = every_kind();

    const char* string;
    ASSERT_EQ(message.FindString("string", 1, &string), B_OK);
    EXPECT_STREQ(string, "second");
    // The form without an index reads value 0.
    ASSERT_EQ(message.FindString("string", &string), B_OK);
    EXPECT_STREQ(string, "first");

    int32 i32;
    ASSERT_EQ(message.FindInt32("int32", 1, &i32), B_OK);
    EXPECT_EQ(i32, std::numeric_limits<int32>::min());
    int64 i64;
    ASSERT_EQ(message.FindInt64("int64", &i64), B_OK);
    EXPECT_EQ(i64, std::numeric_limits<int64>::max());
    bool b;
    ASSERT_EQ(message.FindBool("bool", 0, &b), B_OK);
    EXPECT_TRUE(b);
    ASSERT_EQ(message.FindBool("bool", 1, &b), B_OK);
    EXPECT_FALSE(b);
    float f;
    ASSERT_EQ(message.FindFloat("float", 1, &f), B_OK);
    EXPECT_EQ(f, -3.5f);
    double d;
    ASSERT_EQ(message.FindDouble("double", 1, &d), B_OK);
    // The comparison alone would accept plain zero, so signbit has to confirm the sign that
    // every_kind() stored.
    EXPECT_TRUE(d == 0.0 && std::signbit(d));

    BMessage inner;
    ASSERT_EQ(message.FindMessage("message", 1, &inner), B_OK);
    EXPECT_EQ(inner.what, kInner);
    ASSERT_EQ(inner.FindInt32("x", &i32), B_OK);
    EXPECT_EQ(i32, 1);

    const void* data;
    ssize_t size;
    ASSERT_EQ(message.FindData("points", kPointType, 0, &data, &size), B_OK);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(data, "\x01\x02\x03", 3), 0);
    ASSERT_EQ(message.FindData("points", kPointType, 1, &data, &size), B_OK);
    // B_OK with size 0 tells an empty value from an absent one, which would give B_BAD_INDEX.
    EXPECT_EQ(size, 0);
}

// The causes are an unknown name, a field of another type, an index outside 0 to 1 and a null
// argument, and a caller can tell them apart by the status alone.
TEST(MessageFields, FindFailuresNameTheirCause)
{
    const BMessage message = every_kind();
    // Differs from the values stored in the fixture, so that a write by a failed lookup shows at
    // the end.
    int32 value = 42;
    EXPECT_EQ(message.FindInt32("missing", &value), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.FindInt32("int64", &value), B_BAD_TYPE);
    EXPECT_EQ(message.FindInt32("int32", 2, &value), B_BAD_INDEX);
    EXPECT_EQ(message.FindInt32("int32", -1, &value), B_BAD_INDEX);
    EXPECT_EQ(message.FindInt32(nullptr, &value), B_BAD_VALUE);
    EXPECT_EQ(message.FindInt32("int32", nullptr), B_BAD_VALUE);
    EXPECT_EQ(value, 42);

    const void* data;
    ssize_t size;
    EXPECT_EQ(message.FindData("points", B_RAW_TYPE, &data, &size), B_BAD_TYPE);
    // The type matches, yet a nested message can't be read as raw bytes; FindMessage is the way to
    // it.
    EXPECT_EQ(message.FindData("message", B_MESSAGE_TYPE, &data, &size), B_BAD_TYPE);
    BMessage inner;
    EXPECT_EQ(BMessage().FindMessage("message", &inner), B_NAME_NOT_FOUND);
}

TEST(MessageFields, FindDataReachesTypedFields)
{
    const BMessage message = every_kind();
    const void* data;
    ssize_t size;
    // A string's bytes include its NUL; B_ANY_TYPE matches whatever the field holds.
    ASSERT_EQ(message.FindData("string", B_STRING_TYPE, 1, &data, &size), B_OK);
    EXPECT_EQ(size, 7);
    EXPECT_STREQ(static_cast<const char*>(data), "second");
    ASSERT_EQ(message.FindData("int32", B_ANY_TYPE, 0, &data, &size), B_OK);
    ASSERT_EQ(size, 4);
    int32 value;
    // Copying avoids assuming that the returned pointer is aligned for an int32.
    std::memcpy(&value, data, 4);
    EXPECT_EQ(value, -7);
}

TEST(MessageFields, AddRefusesBadNamesTypesAndValues)
{
    BMessage message;
    EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
    // The flattened form keeps a name's length in one byte, so 255 still fits and 256 doesn't.
    EXPECT_EQ(message.AddInt32(std::string(256, 'n').c_str(), 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddInt32(std::string(255, 'n').c_str(), 1), B_OK);
    EXPECT_EQ(message.AddString("s", nullptr), B_BAD_VALUE);
    EXPECT_EQ(message.AddMessage("m", nullptr), B_BAD_VALUE);
    EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, nullptr, 4), B_BAD_VALUE);
    EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, "abc", -1), B_BAD_VALUE);
    // The typed kinds have their own calls, and B_ANY_TYPE is a wildcard, not a type.
    for (type_code type : { B_STRING_TYPE, B_INT32_TYPE, B_INT64_TYPE, B_BOOL_TYPE, B_FLOAT_TYPE,
             B_DOUBLE_TYPE, B_MESSAGE_TYPE, B_ANY_TYPE })
        EXPECT_EQ(message.AddData("raw", type, "abcd", 4), B_BAD_TYPE) << type;
    // Just the 255-letter name got in; the refused calls left no empty fields behind.
    EXPECT_EQ(message.CountNames(), 1);

    ASSERT_EQ(message.AddInt32("value", 1), B_OK);
    // The first value fixes a field's type. Later values of another type are refused and change
    // neither the type nor the count.
    EXPECT_EQ(message.AddString("value", "one"), B_BAD_TYPE);
    EXPECT_EQ(message.AddData("value", B_RAW_TYPE, "x", 1), B_BAD_TYPE);
    type_code type;
    int32 count;
    ASSERT_EQ(message.GetInfo("value", &type, &count), B_OK);
    EXPECT_EQ(type, B_INT32_TYPE);
    EXPECT_EQ(count, 1);
}

TEST(MessageFields, AddCopiesValuesThatLiveInTheMessage)
{
    BMessage message;
    message.AddString("s", "a string long enough to live on the heap, not inline");
    const char* own;
    ASSERT_EQ(message.FindString("s", &own), B_OK);
    // Adding may grow the field's storage, which would free `own` if it were not copied first.
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(message.AddString("s", own), B_OK);
    const char* last;
    // The first string and 20 additions make 21 values, so the last one is at index 20.
    ASSERT_EQ(message.FindString("s", 20, &last), B_OK);
    EXPECT_STREQ(last, "a string long enough to live on the heap, not inline");

    message.AddInt32("n", 5);
    // The message is its own argument, so the copy has to show it as it was before the new field
    // appeared: with "n" but without "self".
    ASSERT_EQ(message.AddMessage("self", &message), B_OK);
    BMessage self;
    ASSERT_EQ(message.FindMessage("self", &self), B_OK);
    EXPECT_FALSE(self.HasField("self"));
    EXPECT_TRUE(self.HasField("n"));
}

TEST(MessageFields, ReplaceChangesOneValue)
{
    BMessage message = every_kind();
    ASSERT_EQ(message.ReplaceString("string", 1, "changed"), B_OK);
    // Calls without an index change value 0. The lookups below check the new values and, for
    // strings and int32, also the neighbour that must stay as it was.
    ASSERT_EQ(message.ReplaceInt32("int32", 99), B_OK);
    ASSERT_EQ(message.ReplaceInt64("int64", 1, 12345678901LL), B_OK);
    ASSERT_EQ(message.ReplaceBool("bool", 1, true), B_OK);
    ASSERT_EQ(message.ReplaceFloat("float", 2.0f), B_OK);
    ASSERT_EQ(message.ReplaceDouble("double", 1, 0.5), B_OK);
    BMessage other(7);
    ASSERT_EQ(message.ReplaceMessage("message", 1, &other), B_OK);
    // The new value has 4 bytes where the old one was empty, so a replacement need not keep the
    // size.
    ASSERT_EQ(message.ReplaceData("points", kPointType, 1, "xyz!", 4), B_OK);

    const char* string;
    message.FindString("string", 0, &string);
    EXPECT_STREQ(string, "first");
    message.FindString("string", 1, &string);
    EXPECT_STREQ(string, "changed");
    int32 i32;
    message.FindInt32("int32", 1, &i32);
    EXPECT_EQ(i32, std::numeric_limits<int32>::min());
    message.FindInt32("int32", 0, &i32);
    EXPECT_EQ(i32, 99);
    int64 i64;
    message.FindInt64("int64", 1, &i64);
    EXPECT_EQ(i64, 12345678901LL);
    bool b;
    message.FindBool("bool", 1, &b);
    EXPECT_TRUE(b);
    float f;
    message.FindFloat("float", &f);
    EXPECT_EQ(f, 2.0f);
    double d;
    message.FindDouble("double", 1, &d);
    EXPECT_EQ(d, 0.5);
    BMessage found;
    message.FindMessage("message", 1, &found);
    EXPECT_EQ(found, other);
    const void* data;
    ssize_t size;
    message.FindData("points", kPointType, 1, &data, &size);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "xyz!");
}

TEST(MessageFields, ReplaceFailuresLeaveTheMessageAlone)
{
    BMessage message = every_kind();
    // Taken before the calls, so that one comparison at the end covers all fields, their order and
    // their bytes.
    const BMessage before = message;
    EXPECT_EQ(message.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.ReplaceInt32("int64", 1), B_BAD_TYPE);
    EXPECT_EQ(message.ReplaceInt32("int32", 2, 1), B_BAD_INDEX);
    EXPECT_EQ(message.ReplaceString("string", -1, "x"), B_BAD_INDEX);
    EXPECT_EQ(message.ReplaceString("string", nullptr), B_BAD_VALUE);
    EXPECT_EQ(message.ReplaceMessage("message", nullptr), B_BAD_VALUE);
    EXPECT_EQ(message.ReplaceData("points", B_RAW_TYPE, "x", 1), B_BAD_TYPE);
    // Refused although the type and the 4-byte size fit: ReplaceData stays out of typed fields,
    // just as AddData refuses their type codes.
    EXPECT_EQ(message.ReplaceData("int32", B_INT32_TYPE, "abcd", 4), B_BAD_TYPE);
    EXPECT_EQ(message, before);
}

TEST(MessageFields, InfoFollowsInsertionOrderThroughRemovals)
{
    BMessage message;
    // Each value is its name's only letter, so a lookup that lands on the wrong field gives the
    // wrong letter.
    for (const char* name : { "a", "b", "c", "d" })
        message.AddInt32(name, name[0]);
    message.AddString("b", "x") /* wrong type, ignored */;
    ASSERT_EQ(message.RemoveName("b"), B_OK);
    EXPECT_EQ(message.RemoveName("b"), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.RemoveName(nullptr), B_BAD_VALUE);
    ASSERT_EQ(message.CountNames(), 3);

    const char* name;
    type_code type;
    int32 count;
    // Removing "b" moved "c" to index 1 and "d" to index 2.
    ASSERT_EQ(message.GetInfo(2, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "d");
    EXPECT_EQ(type, B_INT32_TYPE);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(message.GetInfo(3, &name, &type, &count), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo(-1, &name, &type, &count), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo("b", &type, &count), B_NAME_NOT_FOUND);

    // Lookups by name still land on the right fields after the ones behind "b" moved up.
    int32 value;
    ASSERT_EQ(message.FindInt32("c", &value), B_OK);
    EXPECT_EQ(value, 'c');
    ASSERT_EQ(message.FindInt32("d", &value), B_OK);
    EXPECT_EQ(value, 'd');
    // The removed name is free again, but its new field goes to the end, index 3, and not back to
    // its old place.
    ASSERT_EQ(message.AddInt32("b", 2), B_OK);
    // Null is accepted for the outputs that the caller doesn't want.
    ASSERT_EQ(message.GetInfo(3, &name, nullptr, nullptr), B_OK);
    EXPECT_STREQ(name, "b");
}

TEST(MessageFields, MakeEmptyKeepsWhat)
{
    BMessage message = every_kind();
    EXPECT_FALSE(message.IsEmpty());
    message.MakeEmpty();
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.CountNames(), 0);
    // Emptying drops the fields and keeps what, unlike moving from a message, which resets what to
    // 0.
    EXPECT_EQ(message.what, kEvery);
    EXPECT_EQ(message.AddInt32("again", 1), B_OK);
}

TEST(MessageFields, CopiesAreIndependentAndMovesLeaveEmpty)
{
    BMessage original = every_kind();
    BMessage copy = original;
    EXPECT_EQ(copy, original);
    // If the two shared field storage, this would change the original too and they would still
    // compare equal.
    copy.ReplaceInt32("int32", 0);
    EXPECT_NE(copy, original);

    BMessage assigned;
    assigned = original;
    EXPECT_EQ(assigned, original);
    BMessage& same = assigned;
    // Self-assignment through another name: dropping the old fields before copying would lose the
    // source.
    assigned = same;
    EXPECT_EQ(assigned, original);

    BMessage moved = std::move(assigned);
    EXPECT_EQ(moved, original);
    // The language by itself doesn't say what a moved-from object holds. These checks ask for
    // more: no fields, a what of 0, and a message that can be filled again.
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.what, 0u);
    EXPECT_EQ(assigned.AddInt32("reused", 1), B_OK);

    BMessage target(1);
    target.AddBool("old", true);
    // The target already has a field, so a move that merged instead of replacing would leave "old"
    // behind.
    target = std::move(moved);
    EXPECT_EQ(target, original);
    EXPECT_FALSE(target.HasField("old"));
}

TEST(MessageFields, EqualityComparesWhatOrderAndBytes)
{
    BMessage a(1), b(1);
    a.AddInt32("x", 1);
    a.AddInt32("y", 2);
    b.AddInt32("y", 2);
    b.AddInt32("x", 1);
    // The same names and values in another order make a different message.
    EXPECT_NE(a, b);

    BMessage c = a;
    c.what = 2;
    EXPECT_NE(a, c);

    BMessage nan1, nan2, zero, negativeZero;
    nan1.AddDouble("d", std::numeric_limits<double>::quiet_NaN());
    nan2.AddDouble("d", std::numeric_limits<double>::quiet_NaN());
    // Equality goes by the stored bytes, so two NaNs with the same bits match while 0.0 and -0.0
    // don't, the reverse of comparing them as doubles.
    EXPECT_EQ(nan1, nan2);
    zero.AddDouble("d", 0.0);
    negativeZero.AddDouble("d", -0.0);
    EXPECT_NE(zero, negativeZero);

    BMessage one, two;
    one.AddData("raw", B_RAW_TYPE, "ab", 2);
    two.AddData("raw", B_RAW_TYPE, "ab", 2);
    EXPECT_EQ(one, two);
    two.AddData("raw", B_RAW_TYPE, "", 0);
    // The extra value is empty and adds no data, so the number of values has to count in the
    // comparison as well.
    EXPECT_NE(one, two);
    EXPECT_EQ(BMessage(), BMessage());
}

TEST(MessageFields, NestingStopsAtTheLimit)
{
    // Starts without any nested message. Each turn wraps it once more, so after the loop
    // kMaxNestingDepth levels lie below the outermost message.
    BMessage chain;
    for (int32 depth = 0; depth < BMessage::kMaxNestingDepth; depth++) {
        BMessage outer(uint32(depth + 1));
        ASSERT_EQ(outer.AddMessage("inner", &chain), B_OK) << depth;
        chain = std::move(outer);
    }
    BMessage tooDeep;
    // Wrapping the chain again would make kMaxNestingDepth + 1 levels.
    EXPECT_EQ(tooDeep.AddMessage("inner", &chain), B_BAD_VALUE);
    EXPECT_FALSE(tooDeep.HasField("inner"));
    const BMessage empty;
    // ReplaceMessage needs an existing value, so a shallow one goes in first. Without it the next
    // call would fail for the missing name and not for the depth.
    tooDeep.AddMessage("inner", &empty);
    EXPECT_EQ(tooDeep.ReplaceMessage("inner", &chain), B_BAD_VALUE);

    // The deepest message that can be built also survives the trip through bytes.
    std::vector<char> bytes(size_t(chain.FlattenedSize()));
    ASSERT_EQ(chain.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    BMessage back;
    ASSERT_EQ(back.Unflatten(bytes.data(), bytes.size()), B_OK);
    EXPECT_EQ(back, chain);
}

} // namespace

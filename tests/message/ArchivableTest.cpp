// Archiving the class name, demangled names and status texts.
#include "app/BArchivable.h"
#include "app/BMessage.h"
#include "support/Demangle.h"
#include "support/Errors.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

// At namespace scope, not in an anonymous namespace, so that the names below are the plain ones.
class PlainArchivable : public BArchivable {
public:
    PlainArchivable() = default;
    explicit PlainArchivable(BMessage* archive)
        : BArchivable(archive)
    { }
};

class ArchiveOuter {
public:
    // Adds nothing of its own, so the name archived for it can come only from its dynamic type.
    class Inner : public BArchivable { };
};

namespace archive_test {
template <typename T> class Holder { };
} // namespace archive_test

namespace {

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns a string. If the field is missing, the empty string stands in for a null name, from
// which a std::string must not be built, and the caller's comparison then fails.
std::string archived_class(const BArchivable& object, BMessage* archive)
{
    EXPECT_EQ(object.Archive(archive, true), B_OK);
    const char* name = nullptr;
    EXPECT_EQ(archive->FindString("class", &name), B_OK);
    return name ? name : "";
}

TEST(Archivable, RecordsTheDynamicClassName)
{
    BMessage archive;
    const PlainArchivable plain;
    EXPECT_EQ(archived_class(plain, &archive), "PlainArchivable");

    // Through a base reference it is still the object's own class, nested names in full.
    BMessage nestedArchive;
    const ArchiveOuter::Inner inner;
    const BArchivable& base = inner;
    EXPECT_EQ(archived_class(base, &nestedArchive), "ArchiveOuter::Inner");
}

TEST(Archivable, ReplacesAClassAlreadyThere)
{
    BMessage archive;
    // Adding a string under an existing name appends a second value, so the count of 1 below shows
    // that the stale name was replaced and not merely joined. The field "kept" shows that the rest
    // of the message was not cleared on the way.
    archive.AddString("class", "Stale");
    archive.AddInt32("kept", 3);
    const PlainArchivable plain;
    EXPECT_EQ(archived_class(plain, &archive), "PlainArchivable");
    type_code type;
    int32 count;
    ASSERT_EQ(archive.GetInfo("class", &type, &count), B_OK);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(archive.HasField("kept"));
}

TEST(Archivable, NullArchiveAndPerformFail)
{
    PlainArchivable plain;
    EXPECT_EQ(plain.Archive(nullptr, true), B_BAD_VALUE);
    EXPECT_EQ(plain.Perform(1, nullptr), B_ERROR);
}

TEST(Archivable, ConstructsFromAnArchive)
{
    BMessage archive;
    archive.AddString("class", "PlainArchivable");
    const PlainArchivable restored(&archive);
    // A fresh message, so the name found in it was written by the restored object and not left
    // from the archive it was built from.
    BMessage again;
    EXPECT_EQ(archived_class(restored, &again), "PlainArchivable");
}

TEST(Demangle, NamesAsDeclared)
{
    EXPECT_EQ(demangled_name(typeid(PlainArchivable)), "PlainArchivable");
    EXPECT_EQ(demangled_name(typeid(ArchiveOuter::Inner)), "ArchiveOuter::Inner");
    EXPECT_EQ(demangled_name(typeid(archive_test::Holder<int>)), "archive_test::Holder<int>");
    EXPECT_EQ(demangled_name(typeid(int)), "int");
}

TEST(StatusText, EveryCodeHasItsOwnText)
{
    const status_t codes[] = { B_OK, B_ERROR, B_NO_MEMORY, B_BAD_VALUE, B_BAD_INDEX, B_BAD_TYPE,
        B_NAME_NOT_FOUND, B_NAME_IN_USE, B_BAD_DATA, B_BUFFER_OVERFLOW, B_TIMED_OUT, B_INTERRUPTED,
        B_NOT_ALLOWED, B_BUSY, B_UNSUPPORTED, B_BAD_THREAD_ID, B_BAD_THREAD_STATE,
        B_NO_MORE_THREADS, B_BAD_SEM_ID, B_NO_MORE_SEMS };
    // The text for a number outside the list serves as the fallback to compare with; a code that
    // gets the same text has no entry of its own.
    const std::string unknown = strerror_status(12345);
    std::set<std::string> texts;
    for (status_t code : codes) {
        const std::string text = strerror_status(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, unknown) << code;
        texts.insert(text);
    }
    // The set drops repeats, so if two of the 20 codes shared a text it would hold 19.
    EXPECT_EQ(texts.size(), std::size(codes));
}

} // namespace

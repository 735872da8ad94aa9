// Where the framework's virtual operations sit in their classes' virtual tables: a module built
// against another copy of these headers calls them by slot, so their order is part of the
// add-on's binary interface. Slots are read from pointers to member functions, which under the
// Itanium C++ ABI hold, for a virtual function, one plus its byte offset in the table.
#include "BlanketModule.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

template <typename Member> std::ptrdiff_t slot_of(Member member)
{
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(member) == sizeof(raw), "an Itanium pointer to member function");
    std::memcpy(&raw, &member, sizeof(raw));
    EXPECT_EQ(raw.pointer & 1, 1u) << "not a virtual function";
    EXPECT_EQ(raw.adjustment, 0);
    return std::ptrdiff_t((raw.pointer - 1) / sizeof(void*));
}

// The first slot a class adds after a virtual destructor, and after all of BArchivable's.
struct AfterDestructor {
    virtual ~AfterDestructor();
    virtual void First();
};
struct AfterArchivable : BArchivable {
    virtual void First();
};

TEST(VirtualSlots, ModuleAddsStartSavingThenStartConfigAfterTheArchivingSlots)
{
    // BArchivable: the destructor, Archive, Perform, three reserved slots.
    const std::ptrdiff_t archive = slot_of(&BArchivable::Archive);
    EXPECT_EQ(archive, slot_of(&AfterDestructor::First));
    EXPECT_EQ(slot_of(&BArchivable::Perform), archive + 1);
    const std::ptrdiff_t firstAdded = slot_of(&AfterArchivable::First);
    EXPECT_EQ(firstAdded, archive + 1 + 4);

    EXPECT_EQ(slot_of(&BlanketModule::StartSaving), firstAdded);
    EXPECT_EQ(slot_of(&BlanketModule::StartConfig), firstAdded + 1);
    // Overriding keeps the base's slots.
    EXPECT_EQ(slot_of(&BlanketModule::Archive), archive);
}

TEST(VirtualSlots, SaverHasBeginThenTickAfterItsDestructor)
{
    const std::ptrdiff_t first = slot_of(&AfterDestructor::First);
    EXPECT_EQ(slot_of(&BlanketModule::Saver::Begin), first);
    EXPECT_EQ(slot_of(&BlanketModule::Saver::Tick), first + 1);
}

} // namespace

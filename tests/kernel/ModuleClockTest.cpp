// The add-on's wall clock (__wrap_time): the system's time plus the host's offset, both as the
// result and, as time() does, through a non-null argument.
#include "kernel/ModuleClock.h"

#include <ctime>
#include <gtest/gtest.h>

TEST(ModuleClock, TimeIsTheSystemsPlusTheOffsetInTheResultAndTheArgument)
{
    for (const time_t offset : { time_t(0), time_t(7200), time_t(-3600) }) {
        SCOPED_TRACE(offset);
        set_module_clock_offset(offset);
        time_t written = time_t(12345);
        const time_t before = time(nullptr);
        const time_t returned = __wrap_time(&written);
        const time_t after = time(nullptr);
        EXPECT_GE(returned, before + offset);
        EXPECT_LE(returned, after + offset);
        EXPECT_EQ(written, returned);
        const time_t alone = __wrap_time(nullptr);
        EXPECT_GE(alone, returned);
        EXPECT_LE(alone, time(nullptr) + offset);
    }
    set_module_clock_offset(0);
}

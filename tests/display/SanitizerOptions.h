// What every program a display test starts gets of the sanitizers' settings: this suite's
// ThreadSanitizer suppressions (tsan.supp, for the system's display libraries), after whatever
// TSAN_OPTIONS the run itself sets. Targets that include this define TSAN_SUPPRESSIONS.
#pragma once

#include "ChildProcess.h"

#include <cstdlib>
#include <string>

inline void set_sanitizer_options(ChildProcess& child)
{
    const char* tsan = std::getenv("TSAN_OPTIONS");
    child.SetEnv(
        "TSAN_OPTIONS", std::string(tsan ? tsan : "") + ":suppressions=" + TSAN_SUPPRESSIONS);
}

// Which of several savers started together this one is, from SAVERHOST_SAVER_INDEX (set by
// --all-monitors for each monitor's saver: 0, 1, ...), and the clock its add-on sees through the
// platform: that many hours ahead. Savers that start in the same second and seed from the time
// thus seed apart, far enough that no spread of their start times can make two meet; the first
// saver, and a saver alone (no index), see the system's clock.
#pragma once

#include "support/Types.h"

#include <ctime>
#include <string>

class SaverIndex {
public:
    static constexpr const char* kVariable = "SAVERHOST_SAVER_INDEX";
    static constexpr int32 kMaxIndex = 63;
    static constexpr time_t kSecondsApart = 3600;

    // The index the environment gives; 0 when it gives none. A value that is not a number from
    // 0 to kMaxIndex is 0, with `warning` set to a one-line reason.
    static int32 FromEnvironment(std::string* warning);
    // The offset of the add-on's clock for saver `index`.
    static time_t ClockOffset(int32 index) { return time_t(index) * kSecondsApart; }
};

// Which of several savers started together this one is, from SAVERHOST_SAVER_INDEX (set by
// --all-monitors for each monitor's saver: 0, 1, ...), or else, in a window given by id, from
// the monitor that window lies on (a daemon that starts a saver a monitor gives each a window
// over its monitor); and the clock its add-on sees through the platform: that many hours ahead.
// Savers that start in the same second and seed from the time thus seed apart, far enough that no
// spread of their start times can make two meet; the first saver, and a saver alone (no index),
// see the system's clock.
#pragma once

#include "support/Types.h"

#include <ctime>
#include <optional>
#include <string>

class SaverIndex {
public:
    static constexpr const char* kVariable = "SAVERHOST_SAVER_INDEX";
    static constexpr int32 kMaxIndex = 63;
    static constexpr time_t kSecondsApart = 3600;

    // The index the environment gives; nullopt when it gives none. A value that is not a number
    // from 0 to kMaxIndex is 0, with `warning` set to a one-line reason.
    static std::optional<int32> FromEnvironment(std::string* warning);
    // The index of a saver that the environment gives `given`, drawing into a window that lies
    // on `monitor` alone (Display::ForeignWindowMonitor): the one given, else that monitor's.
    static int32 Choose(std::optional<int32> given, std::optional<int32> monitor);
    // The offset of the add-on's clock for saver `index`.
    static time_t ClockOffset(int32 index) { return time_t(index) * kSecondsApart; }
};

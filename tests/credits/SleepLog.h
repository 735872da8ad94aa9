// Logs the pauses a thread of the add-on asks for: the test program defines snooze itself and
// exports it, so the add-on's calls land here first and go on to the platform, as SpawnLog does for
// spawn_thread.
#pragma once

#include "support/Types.h"

#include <vector>

// From now on, the microseconds asked for by the threads named `name` (as the system names them),
// the first kMaxSleeps of them. `name` must outlive the logging.
constexpr int32 kMaxSleeps = 256;
void log_sleeps(const char* name);
// Those logged so far.
std::vector<bigtime_t> logged_sleeps();

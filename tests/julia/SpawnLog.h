// Logs the threads an add-on makes, with when it asked: the test program defines spawn_thread
// itself and exports it, so the add-on's calls land here first and go on to the platform.
#pragma once

#include "support/Types.h"

#include <vector>

// From now on, the times (system_time()) of the spawns of threads named `name`, the first
// kMaxSpawns of them. `name` must outlive the logging.
constexpr int32 kMaxSpawns = 256;
void log_spawns(const char* name);
// Those logged so far.
std::vector<bigtime_t> logged_spawns();

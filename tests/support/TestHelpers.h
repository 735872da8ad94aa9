// Small helpers of the add-on tests.
#pragma once

#include "TestDeadline.h"
#include "interface/GraphicsDefs.h"
#include "support/Types.h"

#include <functional>
#include <string>
#include <vector>

class BMessage;
class BWindow;

// Polls `predicate` every millisecond until it holds or `timeout` has passed; returns its last
// answer. For waiting on a state another thread reaches, never for ordering: the deadline is
// generous (sanitizer builds on two cores) and only catches a hang.
bool wait_until(const std::function<bool()>& predicate,
    bigtime_t timeout = std::chrono::microseconds(test_deadline::kState).count());

// The window's pixel at (x, y), read under the window's lock; opaque magenta (255, 0, 255, 255)
// when the point is outside or the window cannot be locked.
rgb_color pixel_at(BWindow* window, int32 x, int32 y);

// The names of the platform's live threads and semaphores (list_threads, list_sems).
std::vector<std::string> live_thread_names();
std::vector<std::string> live_sem_names();
// How often `name` occurs in `names`.
int count_named(const std::vector<std::string>& names, const char* name);
// The priorities of the live threads named `name`, as the platform lists them.
std::vector<int32> thread_priorities(const char* name);

// `message` flattened into a new malloc'd buffer, as a host hands settings over; *size receives
// its length when not null. Null when flattening fails.
void* flatten_to_malloc(const BMessage& message, ssize_t* size = nullptr);

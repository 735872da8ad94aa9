// Lets a test hold back the start of the next "SaverTick" thread, so that what the thread would
// race with can be made to happen first. The test program defines resume_thread itself (and
// exports it), so the add-on's call lands here; every other call goes on to the platform.
#pragma once

#include "support/Types.h"

// The next "SaverTick" thread resumed is left suspended; its id is then held_thread().
void hold_next_saver_thread();
thread_id held_thread();
// Starts the held thread for real (B_BAD_THREAD_STATE when something resumed it already).
status_t release_held_thread();

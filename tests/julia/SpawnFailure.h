// Makes one spawn_thread fail on purpose: the test program defines spawn_thread itself and
// exports it, so the add-on's calls land here first; every other call goes on to the platform.
#pragma once

#include "support/Types.h"

// From now on, the nth spawn of a thread named `name` (counting from 1) fails with
// B_NO_MORE_THREADS. `name` must outlive the arming.
void fail_spawn(const char* name, int32 nth);
// How often a thread of that name was asked for since fail_spawn, the failed one included.
int32 spawn_attempts();

// Makes one allocation fail on purpose: this program replaces the global operator new and delete
// (and exports them), so the add-on's allocations come here too. Only allocations that the
// add-on's own code makes on the thread that armed it, while that thread holds the given window's
// lock (or, armed for the others, while it does not), are counted; the n-th of them fails
// (bad_alloc, or null from the nothrow forms). Everything else goes to malloc.
#pragma once

#include "support/Types.h"

class BWindow;

// Arms the calling thread; `addonSymbol` is any address inside the add-on; `nth` counts from 1,
// and 0 only counts.
void fail_allocation_under_lock(BWindow* window, const void* addonSymbol, int64 nth);
// The same for the allocations made while the thread does not hold the window's lock.
void fail_allocation_outside_lock(BWindow* window, const void* addonSymbol, int64 nth);
// Disarms; returns how many allocations were counted since arming.
int64 stop_failing_allocations();
// Whether the armed allocation did fail.
bool allocation_failed();

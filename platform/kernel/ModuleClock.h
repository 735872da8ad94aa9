// The wall clock as an add-on sees it through time(). An add-on that seeds its generator from the
// time is linked with --wrap=time, which sends its calls of time() to __wrap_time here: the
// system's clock, plus an offset in whole seconds that the host sets before it starts the add-on.
// Savers started together in the same second, one a monitor, are each given an offset of their
// own and so seed differently; with no offset (the default) the add-on sees the system's clock.
// Nothing else in the process sees the offset: the host and the libraries call time() as ever.
//
// Contract: set the offset before any add-on thread reads it; it may be read from any thread.
#pragma once

#include <ctime>

void set_module_clock_offset(time_t seconds);
time_t module_clock_offset();

// time() of add-ons linked with --wrap=time.
extern "C" time_t __wrap_time(time_t* result);

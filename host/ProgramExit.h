// How saverhost's programs end: what they printed flushed, and every failure one line.
#pragma once

#include <functional>

// SIGPIPE is ignored, so a reader that went away shows here as EPIPE: says so instead of exiting 0
// with the output lost. Returns `status`, or 1 in its place when it was 0 and the output failed.
int flush_stdout(int status);

// The exit status of `body`, or 1 with one line said when it throws.
int run_guarded(const std::function<int()>& body);

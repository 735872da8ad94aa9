// Internal to the platform: whether the calling thread is a looper's own, the one that delivers
// its messages (a window's thread, say), from the start of its loop to its end.
#pragma once

bool is_looper_thread();

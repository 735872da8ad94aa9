// The heavy side of an asymmetric fence: a fence that the process's other running threads execute
// too (membarrier's private expedited command), so that their side can be a plain compiler barrier.
// The window lock's releaser is the light side, a thread that queues for it the heavy one.
#pragma once

namespace kernel {

// Whether the kernel runs the heavy fence for this process; asked once, registering the process
// for it on the first call.
bool asymmetric_fence_available();

// Every thread of the process that runs now executes a full fence before this returns; threads
// that do not run meet one when they are next scheduled. Only after asymmetric_fence_available()
// said true; otherwise a fence of the calling thread only.
void asymmetric_heavy_fence();

} // namespace kernel

/*
 * Notes, when the view is destroyed, how many threads named SaverTick exist.
 */
#include "Probe.h"
#include "kernel/Kernel.h"

Probe::Sentinel::Sentinel()
    : BView(BRect(0, 0, 3, 3), "Sentinel", B_FOLLOW_NONE, 0)
{ }

Probe::Sentinel::~Sentinel()
{
    ProbeState& state = probe();
    int32 saverThreads = 0;
    for (const thread_info& info : list_threads())
        saverThreads += info.name == "SaverTick";
    state.saverThreadsAtSentinelDeletion = saverThreads;
    // Raised last, so a test that sees the new count also finds the thread count stored.
    state.sentinelsDeleted++;
}

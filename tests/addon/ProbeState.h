// What the instrumented test add-on (ProbeModule.so) records, and the switches a test sets before
// starting anything. Reached through the add-on's extra export probe_state(); probe_reset() puts
// every field back to its initial value (call it with nothing started).
#pragma once

#include "support/Types.h"

#include <atomic>

struct ProbeState {
    enum PanelKind : int32 {
        kDefaultPanel = 0, // BlanketModule::StartConfig: the framework's DefaultConfig
        kUnplacedPreview, // a preview made but never placed or added; a Sentinel inside it
        kNoPreview, // made without a preview; tries PlacePreview and records the result
    };

    // Switches.
    std::atomic<bigtime_t> tickInterval { 20000 }; // of the savers made from now on
    std::atomic<sem_id> tickGate { -1 }; // when >= 0, every Tick() waits on it
    std::atomic<bool> failArchive { false }; // Archive() answers B_ERROR
    std::atomic<int32> panelKind { kDefaultPanel };

    // The module and its archive.
    std::atomic<int32> modulesMade { 0 };
    std::atomic<int32> modulesDeleted { 0 };
    std::atomic<int32> archiveFields { -1 }; // fields of the archive instantiate_module was given
    std::atomic<int32> archiveMarker { -1 }; // its "probe:marker", -1 without one
    char archiveClass[64] = {}; // its "class", empty without one

    // Savers.
    std::atomic<int32> saversMade { 0 };
    std::atomic<int32> saversDeleted { 0 };
    std::atomic<bool> lastPreviewFlag { false };
    std::atomic<int32> begins { 0 };
    std::atomic<int32> ticks { 0 };
    std::atomic<thread_id> beginThread { -1 };
    std::atomic<thread_id> tickThread { -1 };
    std::atomic<bool> inTick { false };
    // Faults, all 0 when the framework keeps its rules.
    std::atomic<int32> hooksWithoutSemaphore { 0 }; // Begin or Tick ran while "SaverSem" was free
    std::atomic<int32> beginsHoldingLock { 0 }; // Begin ran holding the window lock
    std::atomic<int32> ticksOutsideLock { 0 }; // Tick ran without its view's window locked

    std::atomic<int32> ticksWhileHidden { 0 };
    // When each of the first kTickTimes ticks began (system_time()).
    static constexpr int32 kTickTimes = 64;
    std::atomic<bigtime_t> tickTimes[kTickTimes] = {};
    // A shared clock for ordering: hooks and tests take numbers with ++clock.
    std::atomic<uint64> clock { 0 };
    std::atomic<uint64> lastTickReturned { 0 };

    // Panels.
    std::atomic<int32> sentinelsDeleted { 0 };
    std::atomic<int32> saverThreadsAtSentinelDeletion { -1 }; // "SaverTick" threads alive then
    std::atomic<int32> placeWithoutPreviewNull { -1 }; // 1 when PlacePreview returned null
};

extern "C" {
using probe_state_function = ProbeState*();
using probe_reset_function = void();
}

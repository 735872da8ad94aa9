/*
 * Records the conditions its hooks run under: the thread, whether the semaphore is taken and
 * whether the window is locked. A broken rule only raises a counter in ProbeState; the hook
 * carries on regardless.
 */
#include "Probe.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"

Probe::Saver::Saver(BlanketModule* module, BView* view, bigtime_t tickInterval)
    : BlanketModule::Saver(module, view, tickInterval)
{
    probe().saversMade++;
}

Probe::Saver::~Saver()
{
    probe().saversDeleted++;
}

bool Probe::Saver::HoldsSemaphore() const
{
    for (const sem_info& info : list_sems()) {
        if (info.sem == tickSem)
            return info.count <= 0;
    }
    return false;
}

void Probe::Saver::Begin()
{
    ProbeState& state = probe();
    state.beginThread = find_thread(nullptr);
    if (!HoldsSemaphore())
        state.hooksWithoutSemaphore++;
    BWindow* window = view->Window();
    if (window != nullptr && window->IsLocked())
        state.beginsHoldingLock++;
    state.begins++;
    BlanketModule::Saver::Begin();
}

void Probe::Saver::Tick()
{
    ProbeState& state = probe();
    const bigtime_t now = system_time();
    const int32 index = state.ticks;
    if (index < ProbeState::kTickTimes)
        state.tickTimes[index] = now;
    state.tickThread = find_thread(nullptr);
    if (!HoldsSemaphore())
        state.hooksWithoutSemaphore++;
    BWindow* window = view->Window();
    if (window == nullptr || !window->IsLocked())
        state.ticksOutsideLock++;
    else if (window->IsHidden())
        state.ticksWhileHidden++;
    // Counted before the wait below, so a tick held at the gate is already in ticks while
    // lastTickReturned still has its old number.
    state.ticks++;

    // Read once, so that the value tested is also the one waited on.
    sem_id gate = state.tickGate;
    if (gate >= 0) {
        state.inTick = true;
        acquire_sem(gate);
        state.inTick = false;
    }
    state.lastTickReturned = ++state.clock;
}
